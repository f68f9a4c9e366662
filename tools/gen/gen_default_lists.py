#!/usr/bin/env python3
"""Makes the built-in model's default presets and quality sets at build time.

A new printer's preset and quality-set lists start from the default list
file that the driver INI names under "DefaultZst" for the printer's display
language. Nothing here writes a settings file itself: for each language the
script sets up a machine with `zema` in a folder of its own, stores every
preset and quality set as a user would on the document sheet (each is its
own `zema sheet` process starting from the model's defaults, so a preset
holds the defaults and its own changes only), and saves the settings through
the settings-file dialog, whose save writes the scenario: a default list
file ("Z<code>1.zsb") and a companion file per preset (".zsd") and per
quality set (".zsq"). The list file is taken under the name the driver INI
gives it, the companions under their own names (the list file names them).

The companions of all languages lie side by side in the driver folder and
their installed copies side by side in the data folder (all with one
extension), so their names must differ: each language's export is made two
seconds after the one before (the name's code counts seconds, and the
quality sets take the code after the presets').

Usage: gen_default_lists.py ZEMA LANG_DRIVER OUTDIR
  ZEMA         the zema program
  LANG_DRIVER  the gen_lang_driver program
  OUTDIR       the folder that receives the files (replaced as a whole)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

# The driver INI's "DefaultZst" of each language (gen_driver_ini.py).
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_driver_ini import DEFAULT_LIST_FILES, LANGUAGES  # noqa: E402

MODEL_PRINTER = 'NORVA MODELA ZEMA'

# Per display language: the help file that names it, the ANSI code page
# its names and texts need, and its machine's user language.
LANGUAGE_MACHINES = {
    'us': {'help': None, 'acp': 1252, 'lcid': '0x409'},
    'gm': {'help': 'libzema_GM.hlp', 'acp': 1252, 'lcid': '0x407'},
    'jp': {'help': 'libzema_JP.hlp', 'acp': 932, 'lcid': '0x411'},
}

# Sheet steps (`zema sheet` words) that give each preset its settings, all
# controls of the document sheet's tabs: the layout tab's pages per sheet
# (2201, 2202), the finishing tab's both sides and binding (2301, 2302) and
# the quality tab's toner saving switch (5007). A preset keeps the preset
# settings only; the quality settings belong to the quality sets.
PRESETS = [
    ({'us': 'Standard', 'gm': 'Standard', 'jp': '標準'}, []),
    ({'us': '2 pages per sheet', 'gm': '2 Seiten pro Blatt', 'jp': '2ページ/枚'},
     ['--set', '1003:2201=1', '--set', '1003:2202=3133']),
    ({'us': 'Duplex, long edge', 'gm': 'Duplex, lange Kante', 'jp': '両面 長辺とじ'},
     ['--set', '1004:2301=1', '--set', '1004:2302=3219']),
    ({'us': 'Booklet', 'gm': 'Broschüre', 'jp': '小冊子'},
     ['--set', '1004:2301=1', '--set', '1004:2302=3222']),
    ({'us': 'Toner save', 'gm': 'Tonersparen', 'jp': 'トナー節約'}, ['--set', '1006:5007=1']),
]

# The quality sets: the quality tab's quality mode (2503) and toner saving
# level (5214). The draft, 1200 dpi and photo modes ask whether to keep
# them: OK.
QUALITY_SETS = [
    ({'us': 'Text', 'gm': 'Text', 'jp': '文字'}, ['--set', '1006:2503=3009']),
    ({'us': 'Graphics', 'gm': 'Grafik', 'jp': 'グラフィックス'}, ['--set', '1006:2503=3004', '--answer', 'ok']),
    ({'us': 'Photo', 'gm': 'Foto', 'jp': '写真'}, ['--set', '1006:2503=3010', '--answer', 'ok']),
    ({'us': 'Draft', 'gm': 'Entwurf', 'jp': 'ドラフト'},
     ['--set', '1006:2503=3001', '--answer', 'ok', '--set', '1006:5214=3464']),
]


def run(argv, env):
    result = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    # A message box left without its answer was cancelled: the setting it
    # asked about is not what the list file should hold.
    if result.returncode != 0 or b'(no --answer given)' in result.stdout:
        sys.stderr.write('gen_default_lists.py: %s failed (%d):\n%s%s' %
                         (' '.join(argv), result.returncode, result.stdout.decode('utf-8', 'replace'),
                          result.stderr.decode('utf-8', 'replace')))
        raise SystemExit(1)
    return result.stdout.decode('utf-8', 'replace')


def host_path(root, windows_path):
    """The host file of a path on the machine's drive C."""
    m = re.match(r'^[Cc]:\\(.*)$', windows_path)
    if not m:
        raise SystemExit('gen_default_lists.py: %s is not on drive C' % windows_path)
    return os.path.join(root, 'drives', 'c', *m.group(1).split('\\'))


def read_ini_section(path, section):
    values = {}
    current = None
    with open(path, 'rb') as f:
        data = f.read()
    text = data.decode('utf-16') if data[:2] in (b'\xff\xfe', b'\xfe\xff') else data.decode('utf-8-sig', 'replace')
    for line in text.splitlines():
        line = line.strip()
        if line.startswith('[') and line.endswith(']'):
            current = line[1:-1]
        elif current is not None and current.lower() == section.lower() and '=' in line:
            key, _, value = line.partition('=')
            values[key.strip()] = value.strip()
    return values


def make_language(zema, lang_driver, root, language, env):
    machine = LANGUAGE_MACHINES[language]
    os.makedirs(os.path.join(root, 'config'), exist_ok=True)
    with open(os.path.join(root, 'config', 'platform.ini'), 'w') as f:
        f.write('[locale]\nacp=%d\nlcid=%s\n' % (machine['acp'], machine['lcid']))
    z = [zema, '--root', root]
    run(z + ['setup'], env)
    printer = MODEL_PRINTER
    if machine['help']:
        driver = '%s (%s)' % (MODEL_PRINTER, language.upper())
        run([lang_driver, root, driver, machine['help']], env)
        printer = 'Defaults %s' % language.upper()
        run(z + ['printer', 'add', '--driver', driver, '--', printer], env)
    sheet = z + ['sheet', '--printer', printer]
    for names, steps in PRESETS:
        # The edit sheet's store button (11111) asks for the name (1032).
        run(sheet + steps + ['--click', '1001:2003', '--click', '1003:11111', '--set',
                             '1032:2452=' + names[language], '--click', '1032:1'], env)
    for names, steps in QUALITY_SETS:
        # The quality tab's store button (2136) asks for the name (1033).
        run(sheet + steps + ['--click', '1006:2136', '--set', '1033:2455=' + names[language],
                             '--click', '1033:1'], env)
    # The settings-file dialog's save writes the scenario beside the file.
    run(sheet + ['--click', '1001:2005', '--file-save', 'defaults' + language], env)
    listing = host_path(root, 'C:\\defaults%s.lst' % language)
    keys = read_ini_section(listing, 'ScenarioInstallData')
    scenario = host_path(root, keys['DefaultZst'])
    others = [host_path(root, keys['OtherFiles%d' % n]) for n in range(1, len(keys) + 1)
              if 'OtherFiles%d' % n in keys]
    section = read_ini_section(scenario, language)
    if int(section.get('NumDeficonfiles', '0')) != len(PRESETS) or \
            int(section.get('NumDefqualityfiles', '0')) != len(QUALITY_SETS):
        raise SystemExit('gen_default_lists.py: the %s scenario lists %s presets and %s quality sets' %
                         (language, section.get('NumDeficonfiles'), section.get('NumDefqualityfiles')))
    if len(others) != len(PRESETS) + len(QUALITY_SETS):
        raise SystemExit('gen_default_lists.py: the %s scenario has %d companion files' % (language, len(others)))
    return scenario, others


def main(argv):
    if len(argv) != 4:
        sys.stderr.write('usage: gen_default_lists.py ZEMA LANG_DRIVER OUTDIR\n')
        return 2
    zema, lang_driver, outdir = argv[1:]
    env = dict(os.environ)
    # The generator's own machines are thrown away; leak reports of the
    # sanitizer builds belong to the tests, which run the same programs.
    env.setdefault('ASAN_OPTIONS', 'detect_leaks=0')
    parent = os.path.dirname(os.path.abspath(outdir))
    os.makedirs(parent, exist_ok=True)
    # The old files go first: the machines below install the driver from
    # the build's folders and must start without shipped lists.
    shutil.rmtree(outdir, ignore_errors=True)
    staging = tempfile.mkdtemp(prefix='.zemadefaults-', dir=parent)
    os.chmod(staging, 0o755)
    work = tempfile.mkdtemp(prefix='zema-defaults-')
    try:
        taken = set()
        last_export = 0.0
        for language in LANGUAGES:
            # Two seconds after the export before: the quality sets took
            # its code plus one, and the installed copies of presets and
            # quality sets share one extension, so no code may repeat.
            wait = int(last_export) + 2 - time.time()
            if wait > 0:
                time.sleep(wait)
            root = os.path.join(work, language)
            scenario, others = make_language(zema, lang_driver, root, language, env)
            last_export = time.time()
            files = [(scenario, DEFAULT_LIST_FILES[language])] + [(o, os.path.basename(o)) for o in others]
            for source, name in files:
                stem = os.path.splitext(name)[0].lower()
                if stem in taken:
                    raise SystemExit('gen_default_lists.py: two files named %s' % stem)
                taken.add(stem)
                shutil.copyfile(source, os.path.join(staging, name))
        os.replace(staging, outdir)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(staging, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
