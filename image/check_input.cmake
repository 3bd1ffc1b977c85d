# Whether a file can be the input of an image: a readable, non-empty regular file.
# Included when configuring; also run as a build step,
#   cmake -DWHAT=<name> -DINPUT=<file> -DOUTPUTS=<files> -P check_input.cmake
# for an input that may vanish after configuring, where make would only say "No rule to
# make target" and leave the image of an earlier build in place.

# Sets out_var to why `file` cannot be an input, or to "" when it can.
function(tarnisk_input_problem file out_var)
  set(why "")
  if(NOT EXISTS "${file}")
    set(why "does not exist")
  elseif(IS_DIRECTORY "${file}")
    set(why "is a directory")
  else()
    execute_process(COMMAND test -f "${file}" RESULT_VARIABLE not_regular)
    execute_process(COMMAND test -r "${file}" RESULT_VARIABLE not_readable)
    if(not_regular)
      set(why "is not a regular file")
    elseif(not_readable)
      set(why "cannot be read")
    else()
      file(SIZE "${file}" size)
      if(size EQUAL 0)
        set(why "is empty")
      endif()
    endif()
  endif()
  set(${out_var} "${why}" PARENT_SCOPE)
endfunction()

# Removes `outputs` and stops with `text`, kept on one line: CMake folds a message at
# 80 columns unless it begins with a space.
function(tarnisk_refuse_input text outputs)
  file(REMOVE ${outputs})
  message(FATAL_ERROR " ${text}")
endfunction()

# Stops with one line naming `what`, the file and the reason, once `outputs` are removed.
function(tarnisk_require_input what file outputs)
  tarnisk_input_problem("${file}" why)
  if(why)
    tarnisk_refuse_input("${what}: ${file}: ${why}" "${outputs}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  tarnisk_require_input("${WHAT}" "${INPUT}" "${OUTPUTS}")
endif()
