# Runs the planted races with the suite's suppressions and passes only when ThreadSanitizer reports
# a data race at every line of SOURCE marked "// planted race".
file(STRINGS "${SOURCE}" lines)
get_filename_component(name "${SOURCE}" NAME)
set(number 0)
set(planted "")
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(line MATCHES "// planted race$")
    list(APPEND planted ${number})
  endif()
endforeach()
if(NOT planted)
  message(FATAL_ERROR "no line of ${SOURCE} is marked as a planted race")
endif()

# Every report is wanted, not only the first: the program runs to its end.
set(ENV{TSAN_OPTIONS} "halt_on_error=0:exitcode=66:suppressions=${SUPPRESSIONS}")
execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 66)
  message(FATAL_ERROR "exit ${status}, not ThreadSanitizer's 66:\n${err}")
endif()
# Each report ends at a line of equals signs: one character stands for it, so that a match stays
# within one report.
string(ASCII 1 end)
string(REPLACE "==================" "${end}" reports "${err}")
foreach(line IN LISTS planted)
  if(NOT reports MATCHES "WARNING: ThreadSanitizer: data race[^${end}]*${name}:${line}[^0-9]")
    message(FATAL_ERROR "the race planted at ${name}:${line} was not reported:\n${err}")
  endif()
  message(STATUS "reported: the race planted at ${name}:${line}")
endforeach()
