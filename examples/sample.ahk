; A script with one example of each pitfall.
#NoEnv
count = 0
if count > 3
    MsgBox, many
Loop, 3
{
    count += 1
}
if (count) MsgBox, done
else if count
    MsgBox, none
while (count > 0)
    count -= 1
    Sleep, 10
