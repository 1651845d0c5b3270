# Writes the man page of a program from its own --help and --version (and,
# for a program with commands, each command's --help and each sub-command's),
# so that the page cannot say anything the program does not (cmake -P).
#   PROGRAM   the program to run
#   NAME      its name (taviron-cli)
#   SUMMARY   the line of the NAME section
#   VERSION   the project version, in the page's footer
#   SEE_ALSO  the other pages, separated by ';' escaped as ','
#   GZIP      the gzip program
#   OUTPUT    the page to write (NAME.1.gz)

function(run_help out)
  execute_process(COMMAND "${PROGRAM}" ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE rc
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NAME} ${ARGN} failed (${rc}): ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text shown as it is: a backslash and a minus escaped, a line that starts
# with a control character guarded.
function(verbatim out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  set(${out} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

# The words listed under "Subcommands:" of a help text (CLI11's layout).
function(subcommands out text)
  set(words)
  string(FIND "${text}" "\nSubcommands:\n" at)
  if(NOT at EQUAL -1)
    string(SUBSTRING "${text}" ${at} -1 tail)
    string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*" lines "${tail}")
    foreach(l IN LISTS lines)
      string(STRIP "${l}" w)
      list(APPEND words ${w})
    endforeach()
  endif()
  set(${out} ${words} PARENT_SCOPE)
endfunction()

string(TOUPPER "${NAME}" title)
set(page ".TH ${title} 1 \"\" \"Taviron EGSE ${VERSION}\" \"User Commands\"\n")
string(REPLACE "-" "\\-" summary "${SUMMARY}")
string(APPEND page ".SH NAME\n${NAME} \\- ${summary}\n")

run_help(help --help)
verbatim(block "${help}")
string(APPEND page ".SH DESCRIPTION\n${block}")

# The commands: every "  NAME WORD" line of the usage names one.
string(REGEX MATCHALL "\n  ${NAME} [a-z][a-z0-9-]*" usage_lines "\n${help}")
set(commands)
foreach(l IN LISTS usage_lines)
  string(REGEX REPLACE ".* " "" w "${l}")
  list(APPEND commands ${w})
endforeach()
list(REMOVE_DUPLICATES commands)
if(commands)
  # A program whose commands have their own --help (taviron-cli).
  list(GET commands 0 first)
  execute_process(COMMAND "${PROGRAM}" ${first} --help RESULT_VARIABLE probe_rc
                  OUTPUT_QUIET ERROR_QUIET)
  if(probe_rc EQUAL 0)
    string(APPEND page ".SH COMMANDS\n")
    foreach(c IN LISTS commands)
      run_help(text ${c} --help)
      verbatim(block "${text}")
      string(APPEND page ".SS ${c}\n${block}")
      subcommands(subs "${text}")
      foreach(s IN LISTS subs)
        run_help(text ${c} ${s} --help)
        verbatim(block "${text}")
        string(APPEND page ".SS \"${c} ${s}\"\n${block}")
      endforeach()
    endforeach()
  endif()
endif()

run_help(version --version)
verbatim(block "${version}")
string(APPEND page ".SH VERSION\n${block}")

if(SEE_ALSO)
  string(REPLACE "," ";" others "${SEE_ALSO}")
  set(refs)
  foreach(o IN LISTS others)
    list(APPEND refs ".BR ${o} (1)")
  endforeach()
  list(JOIN refs ",\n" refs)
  string(APPEND page ".SH SEE ALSO\n${refs}\n")
endif()

get_filename_component(dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
string(REGEX REPLACE "\\.gz$" "" plain "${OUTPUT}")
file(WRITE "${plain}" "${page}")
execute_process(COMMAND "${GZIP}" -9nc INPUT_FILE "${plain}" OUTPUT_FILE "${OUTPUT}"
                RESULT_VARIABLE gz_rc)
if(NOT gz_rc EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${plain}")
endif()
