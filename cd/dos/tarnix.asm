; TARNIX.EXE, the game of the sample CD: a stand-in that says what it is and waits for a key.
; It leaves LASTRUN.TXT in its current directory (the game directory when started through its
; PIF), so that whoever started it can see that it ran.
;
;   nasm -f bin -i cd/dos/ -o TARNIX.EXE cd/dos/tarnix.asm

%include "mz.inc"

MZ_PROGRAM_START
main:
  mov ax, cs
  mov ds, ax
  PRINT banner
  WRITE_FILE run_file, run_line, run_line_bytes
  PRINT prompt
  WAIT_FOR_KEY
  mov ax, 0x4C00
  int 0x21

banner:
  db 13, 10, 'TARNIX - the sample game of the Tarnix CD.', 13, 10
  db 'The real game would start here.', 13, 10, '$'
prompt:
  db 13, 10, 'Press a key to go back.', 13, 10, '$'
run_file:
  db 'LASTRUN.TXT', 0
run_line:
  db 'Tarnix ran here.', 13, 10
run_line_bytes equ $ - run_line
MZ_PROGRAM_END
