; SETUP.EXE, the sound set-up of the sample CD: a stand-in that says what it is, saves its one
; choice as SOUND.CFG in its current directory (where the game would read it; on the CD the
; file cannot be made, which changes nothing) and waits for a key.
;
;   nasm -f bin -i cd/dos/ -o SETUP.EXE cd/dos/setup.asm

%include "mz.inc"

MZ_PROGRAM_START
main:
  mov ax, cs
  mov ds, ax
  PRINT banner
  WRITE_FILE config_file, config_line, config_line_bytes
  PRINT prompt
  WAIT_FOR_KEY
  mov ax, 0x4C00
  int 0x21

banner:
  db 13, 10, 'TARNIX sound set-up', 13, 10
  db 'This version of Tarnix plays without a sound card: nothing to set.', 13, 10, '$'
prompt:
  db 13, 10, 'Press a key to go back.', 13, 10, '$'
config_file:
  db 'SOUND.CFG', 0
config_line:
  db 'card=none', 13, 10
config_line_bytes equ $ - config_line
MZ_PROGRAM_END
