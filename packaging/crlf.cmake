# cmake -P crlf.cmake SOURCE TARGET: copies the text file SOURCE to TARGET with CRLF line
# ends, whatever ends SOURCE had (a checkout on Windows may already have CRLF).
math(EXPR last "${CMAKE_ARGC} - 1")
math(EXPR first "${CMAKE_ARGC} - 2")
set(source "${CMAKE_ARGV${first}}")
set(target "${CMAKE_ARGV${last}}")
file(READ "${source}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${target}" "${text}")
