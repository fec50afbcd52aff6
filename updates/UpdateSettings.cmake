# Where releases are announced, the key their archives are signed with (the
# public half only) and the largest update accepted. A build without a feed and
# key checks for no updates.
set(TARNWICK_UPDATE_FEED_URL "" CACHE STRING "HTTPS address of the release feed (JSON)")
set(TARNWICK_UPDATE_PUBLIC_KEY "" CACHE STRING "Base64 of the raw 32-byte Ed25519 public key releases are signed with")
set(TARNWICK_UPDATE_MAX_SIZE 536870912 CACHE STRING
  "Largest update in bytes, as announced, as downloaded and as unpacked (default 512 MiB)")

# The number of bytes the Base64 text decodes to, or -1 when it is not canonical
# Base64 (CMake's regular expressions have no counted repetition, so the length
# is found by decoding).
function(tarnwick_base64_size text result)
  set(${result} -1 PARENT_SCOPE)
  if(NOT text MATCHES "^[A-Za-z0-9+/]*(|=|==)$")
    return()
  endif()
  string(LENGTH "${text}" length)
  math(EXPR partial "${length} % 4")
  if(length EQUAL 0 OR NOT partial EQUAL 0)
    return()
  endif()
  string(REGEX REPLACE "=+$" "" digits "${text}")
  string(LENGTH "${digits}" count)
  math(EXPR bits "${count} * 6")
  math(EXPR spare "${bits} % 8")
  if(spare GREATER_EQUAL 6)
    return() # a lone digit after full groups encodes no byte
  endif()
  if(spare GREATER 0)
    # The bits past the last byte must be zero, or two texts would name one key.
    set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
    math(EXPR last "${count} - 1")
    string(SUBSTRING "${digits}" ${last} 1 digit)
    string(FIND "${alphabet}" "${digit}" value)
    math(EXPR unused "${value} % (1 << ${spare})")
    if(NOT unused EQUAL 0)
      return()
    endif()
  endif()
  math(EXPR bytes "${bits} / 8")
  set(${result} ${bytes} PARENT_SCOPE)
endfunction()

if(TARNWICK_UPDATE_FEED_URL AND NOT TARNWICK_UPDATE_FEED_URL MATCHES "^https://[^/]+")
  message(FATAL_ERROR "TARNWICK_UPDATE_FEED_URL must be an https:// address")
endif()
if(TARNWICK_UPDATE_PUBLIC_KEY)
  tarnwick_base64_size("${TARNWICK_UPDATE_PUBLIC_KEY}" key_size)
  if(NOT key_size EQUAL 32)
    message(FATAL_ERROR "TARNWICK_UPDATE_PUBLIC_KEY must be the Base64 of a 32-byte Ed25519 public key")
  endif()
endif()
if((TARNWICK_UPDATE_FEED_URL AND NOT TARNWICK_UPDATE_PUBLIC_KEY) OR (TARNWICK_UPDATE_PUBLIC_KEY AND NOT TARNWICK_UPDATE_FEED_URL))
  message(FATAL_ERROR "TARNWICK_UPDATE_FEED_URL and TARNWICK_UPDATE_PUBLIC_KEY are set together or not at all")
endif()
# At most 18 digits, so the number fits the size type with room to add to it.
if(NOT TARNWICK_UPDATE_MAX_SIZE MATCHES "^[1-9][0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?$")
  message(FATAL_ERROR "TARNWICK_UPDATE_MAX_SIZE must be a number of bytes")
endif()
