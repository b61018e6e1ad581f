' A late-bound client, as a script host is one: creates "Brackwell.clsReport" by name, sets the
' parameters and prints the statement of the selected properties (argument 2, in the host's
' list form) to the file that the engine's settings name (argument 1).
' It prints "N passed, M failed", since cscript's exit status says nothing of a script's failures.
Option Explicit

Dim passed, failed
passed = 0
failed = 0

Sub Check(condition, what)
    If condition Then
        passed = passed + 1
    Else
        failed = failed + 1
        WScript.Echo "failed: " & what
    End If
End Sub

Dim output, report
output = WScript.Arguments(0)
On Error Resume Next
Set report = CreateObject("Brackwell.clsReport")
If Err.Number <> 0 Then
    Check False, "CreateObject(""Brackwell.clsReport"") failed with " & Err.Number & " (" & Err.Description & ")"
    WScript.Echo passed & " passed, " & failed & " failed"
    WScript.Quit
End If
On Error GoTo 0
report.SetParam "DateFrom", DateSerial(2004, 6, 1)
report.SetParam "DateTo", DateSerial(2005, 5, 31)
report.SetParam "sFrom", "1 June 2004"
report.SetParam "sTo", "31 May 2005"
report.SetParam "sPropertySelect", WScript.Arguments(1)
report.SetParam "bTax", False
Check report.UseParameter("bOwner") = True, "UseParameter(bOwner) is True"
Check report.UseParameter("bowner") = False, "UseParameter(bowner) is False"
Check report.NumberFormatWithComma() = "0.00", "NumberFormatWithComma is 0.00"

' A failure reaches the script as its error, with number and description.
On Error Resume Next
report.SetParam "datefrom", Now
Check Err.Number = 457, "a second DateFrom fails with 457, not " & Err.Number & " (" & Err.Description & ")"
Check Err.Description = "This key is already associated with an element of this collection", "the error's description"
Err.Clear

report.PrintReport "owner"
Check Err.Number = 0, "PrintReport failed with " & Err.Number & " (" & Err.Description & ")"
On Error GoTo 0
Set report = Nothing

Check CreateObject("Scripting.FileSystemObject").FileExists(output), "the file " & output & " was written"
WScript.Echo passed & " passed, " & failed & " failed"
