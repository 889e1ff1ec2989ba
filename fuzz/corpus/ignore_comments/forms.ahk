x = 1 ; ahk-pitfalls: ignore pitfall-2
; ahk-pitfalls: ignore-next-line pitfall-3, pitfall-9
if x
; AHK-PITFALLS: IGNORE-FILE
