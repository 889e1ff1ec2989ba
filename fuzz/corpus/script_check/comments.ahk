x = 1 ; ahk-pitfalls: ignore pitfall-2
; ahk-pitfalls: ignore-next-line pitfall-3
if x
  MsgBox
Loop, 3
y = 2 ; ahk-pitfalls: ignore pitfall-9
  w = 7 ; ahk-pitfalls: ignore-file pitfall-3
; ahk-pitfalls: ignore-file pitfall-4
; ahk-pitfalls: ignore-next-line pitfall-6
z=1
