' A late-bound client, as a script host is one: creates "Brackwell.clsReport" by name, sets the
' parameters and prints a statement to the JSON file the engine's settings name (argument 1).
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
Set report = CreateObject("Brackwell.clsReport")
report.SetParam "DateFrom", DateSerial(2004, 6, 1)
report.SetParam "DateTo", DateSerial(2005, 5, 31)
report.SetParam "sFrom", "1 June 2004"
report.SetParam "sTo", "31 May 2005"
report.SetParam "sPropertySelect", "('ELM12','BAY5')"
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
On Error GoTo 0

report.PrintReport "owner"
Set report = Nothing

Dim files, text
Set files = CreateObject("Scripting.FileSystemObject")
Check files.FileExists(output), "the JSON file " & output & " was written"
If files.FileExists(output) Then
    text = files.OpenTextFile(output).ReadAll
    Check InStr(text, """PA1"":""ELM12""") > 0, "the statement has ELM12"
    Check InStr(text, """PA1"":""BAY5""") > 0, "the statement has BAY5"
End If
WScript.Echo passed & " passed, " & failed & " failed"
