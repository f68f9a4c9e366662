/* Writable data that holds addresses (tables of records with pointers) is
   rewritten by the loader at every start, and each page it lies in then
   becomes the process's own copy. Gathered in one place, ahead of the plain
   writable data, it takes a few such pages instead of one in every few of
   the data section; the rest of the data stays the file's own pages until a
   program writes it. Added to the linker's own layout (INSERT), not in
   place of it. */
SECTIONS
{
  .data.rel.local : { *(.data.rel.local .data.rel.local.*) *(.data.rel .data.rel.[!r]*) }
}
INSERT BEFORE .data;
