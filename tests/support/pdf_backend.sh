#!/bin/sh
# The CUPS backend of the tests' private print server, a virtual PDF printer: it turns
# each job's PostScript back into a PDF named after the job's title, in the folder that
# its device URI names (brackwell-pdf:/FOLDER), and writes nowhere else.
# Arguments, as CUPS gives them: job-id user title copies options [file].
if [ $# -eq 0 ]; then
    echo 'file brackwell-pdf "Brackwell test PDF printer" "Brackwell test PDF printer"'
    exit 0
fi
folder=${DEVICE_URI#brackwell-pdf:}
name=$(printf '%s' "$3" | tr '/' '_')
partial="$folder/.job-$1.pdf"
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$partial" "${6:--}" || exit 1
mv "$partial" "$folder/$name-job_$1.pdf"
