# Wine as the tests use it: headless, silent, with its own 32-bit prefix in
# the build tree (WINE_PREFIX), never the user's.
function(velmor_use_wine prefix)
  set(ENV{WINEPREFIX} "${prefix}")
  set(ENV{WINEARCH} "win32")
  set(ENV{WINEDEBUG} "-all")
  # No Mono or Gecko installer dialog when the prefix is made.
  set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
  unset(ENV{DISPLAY})
  unset(ENV{WAYLAND_DISPLAY})
endfunction()

# The Windows path Wine gives a host path: drive Z: is the root folder.
function(velmor_windows_path path out)
  get_filename_component(absolute "${path}" ABSOLUTE)
  string(REPLACE "/" "\\" windows "${absolute}")
  set(${out} "Z:${windows}" PARENT_SCOPE)
endfunction()
