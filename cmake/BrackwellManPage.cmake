# Writes the manual page brackwell(1) with help2man from the command's own help: its
# --help and --version, every sub-command's --help (the sub-commands as its --help lists
# them) as the COMMANDS section, and the fixed sections of share/man/brackwell.h2m.
#   cmake -DBRACKWELL=... -DHELP2MAN=... -DFIXED=... -DOUTPUT=... -P BrackwellManPage.cmake

# The help text as no-fill roff: backslashes and hyphens escaped, and no line that roff
# would take for a request.
function(as_roff text result)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

function(help_of arguments result)
  execute_process(COMMAND ${BRACKWELL} ${arguments} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${BRACKWELL} ${arguments} --help failed (${status})")
  endif()
  set(${result} "${help}" PARENT_SCOPE)
endfunction()

help_of("" main)
string(REGEX MATCH "\nSubcommands:\n(([ ]+[^\n]*\n)+)" listing "${main}")
string(REGEX MATCHALL "\n  [a-z][-a-z]*" commands "\n${CMAKE_MATCH_1}")
if(NOT commands)
  message(FATAL_ERROR "no sub-commands in the help of ${BRACKWELL}")
endif()

set(include "[COMMANDS]\n")
foreach(command ${commands})
  string(STRIP "${command}" command)
  help_of("${command}" help)
  as_roff("${help}" help)
  string(APPEND include ".SS \"brackwell ${command}\"\n.nf\n${help}.fi\n")
endforeach()
# The fixed sections without their file's opening note, which is for whoever edits it.
file(READ ${FIXED} fixed)
string(FIND "${fixed}" "\n[" first_section)
if(first_section LESS 0)
  message(FATAL_ERROR "${FIXED} holds no [SECTION]")
endif()
math(EXPR first_section "${first_section} + 1")
string(SUBSTRING "${fixed}" ${first_section} -1 fixed)
file(WRITE ${OUTPUT}.h2m "${include}\n${fixed}")

execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 --output=${OUTPUT} --include=${OUTPUT}.h2m
          "--name=owners' profit-and-loss statements from a property-management database" ${BRACKWELL}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man could not write ${OUTPUT} (${status})")
endif()
