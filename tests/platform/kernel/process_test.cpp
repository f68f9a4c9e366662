// Processes of the stand-in OS: an install program under the root runs with
// its arguments and folder, is waited on (with and without a time-out) and
// reports its exit code; programs that are not there fail cleanly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "plat/load.h"
#include "plat/plat.h"
#include "support/test_root.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/process.h"
#include "win/synch.h"

namespace {
// Places an executable script at a Windows path of the machine.
void PutProgram(const WCHAR* win_path, const std::string& script) {
  char host[4096];
  ASSERT_TRUE(PlatMapPath(win_path, host, sizeof host));
  ASSERT_TRUE(zematest::WriteText(host, script));
  chmod(host, 0755);
}
}  // namespace

TEST(Process, RunsAProgramUnderTheRootAndWaitsForIt) {
  PutProgram(u"C:\\Program Files\\Norva\\setup.exe", "#!/bin/sh\necho \"$1|$2\" > out.txt\nexit 3\n");
  WCHAR line[] = u"\"C:\\Program Files\\Norva\\setup.exe\" /quiet \"two words\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                             u"C:\\WINDOWS\\temp", &si, &pi))
      << GetLastError();
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 3u);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_OBJECT_0);  // stays signalled
  char host[4096];
  ASSERT_TRUE(PlatMapPath(u"C:\\WINDOWS\\temp\\out.txt", host, sizeof host));
  EXPECT_EQ(zematest::ReadText(host), "/quiet|two words\n");
  EXPECT_TRUE(CloseHandle(pi.hThread));
  EXPECT_TRUE(CloseHandle(pi.hProcess));
}

// A program started while this process holds profile writes in a batch
// reads the file with them made; the batch stays open, and what it holds
// after the start is written at its end.
TEST(Process, AProgramStartedInsideABatchSeesTheWritesHeldBeforeIt) {
  PutProgram(u"C:\\tools\\show.exe", "#!/bin/sh\ncat ../setup.ini > seen.txt\n");
  PlatIniBatchBegin();
  ASSERT_TRUE(WritePrivateProfileStringW(u"Install", u"Step", u"7", u"C:\\WINDOWS\\setup.ini"));
  WCHAR line[] = u"C:\\tools\\show.exe";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, u"C:\\WINDOWS\\temp", &si, &pi));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  char seen[4096], file[4096];
  ASSERT_TRUE(PlatMapPath(u"C:\\WINDOWS\\temp\\seen.txt", seen, sizeof seen));
  ASSERT_TRUE(PlatMapPath(u"C:\\WINDOWS\\setup.ini", file, sizeof file));
  EXPECT_NE(zematest::ReadText(seen).find("Step=7"), std::string::npos) << zematest::ReadText(seen);
  // Still a batch: a later write is held until its end.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Install", u"Done", u"1", u"C:\\WINDOWS\\setup.ini"));
  EXPECT_EQ(zematest::ReadText(file).find("Done=1"), std::string::npos);
  EXPECT_TRUE(PlatIniBatchEnd());
  EXPECT_NE(zematest::ReadText(file).find("Done=1"), std::string::npos);
}

TEST(Process, WaitTimesOutWhileTheProgramRuns) {
  PutProgram(u"C:\\tools\\slow.exe", "#!/bin/sh\nsleep 1\n");
  WCHAR line[] = u"C:\\tools\\slow.exe";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10), static_cast<DWORD>(WAIT_TIMEOUT));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

TEST(Process, MissingProgramsFailCleanly) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  WCHAR missing[] = u"C:\\Program Files\\Norva\\none.exe /x";
  EXPECT_FALSE(CreateProcessW(nullptr, missing, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A file that is not executable is not a program.
  char host[4096];
  ASSERT_TRUE(PlatMapPath(u"C:\\data.txt", host, sizeof host));
  ASSERT_TRUE(zematest::WriteText(host, "text"));
  EXPECT_FALSE(CreateProcessW(u"C:\\data.txt", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(CreateProcessW(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeProcess(reinterpret_cast<HANDLE>(0x4444), &code));
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x4444), 0), WAIT_FAILED);
}

TEST(Process, EachProgramStartedIsRecorded) {
  PutProgram(u"C:\\drv\\expand.exe", "#!/bin/sh\nexit 0\n");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  WCHAR empty[1] = {0};
  PlatTraceStart();
  ASSERT_TRUE(CreateProcessW(u"C:\\drv\\expand.exe", empty, nullptr, nullptr, FALSE, 0, nullptr, u"C:\\drv", &si, &pi));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
  // A program that cannot start is not recorded.
  EXPECT_FALSE(CreateProcessW(u"C:\\drv\\missing.exe", empty, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  char trace[4096] = {};
  PlatTraceRead(trace, sizeof trace);
  PlatTraceStop();
  EXPECT_EQ(std::string(trace), "process.run\tC:\\drv\\expand.exe\tC:\\drv\t\n");
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}
