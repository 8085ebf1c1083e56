# Unity builds: every target compiles its .cpp files in batches, a few files
# to one translation unit, so the Qt, coroutine and test headers are parsed
# once per batch instead of once per file. This is what keeps a cold build
# inside CI's time as the code grows.
#
# What it asks of a .cpp: the files of one folder end up in one translation
# unit, so names local to a file (an anonymous namespace, `static`, a
# file-scope `using` or alias) must not clash with another file's. Give such
# helpers a name unique to the file, put them in a named namespace, or share
# one copy through a header. A file that truly can't share its unit gets
# SKIP_UNITY_BUILD_INCLUSION with a comment saying why.
option(PELMAR_UNITY_BUILD "Compile each target's sources in unity batches" ON)
set(PELMAR_UNITY_BATCH_SIZE 24 CACHE STRING "Source files per unity batch")
set(CMAKE_UNITY_BUILD ${PELMAR_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${PELMAR_UNITY_BATCH_SIZE})
if(PELMAR_UNITY_BUILD)
  # Inside a batch every .cpp but the first counts as a header, so a type
  # from a file's anonymous namespace held by a coroutine frame or a test
  # fixture is reported as a subobject of "a header's" type: noise here.
  add_compile_options(-Wno-subobject-linkage)
endif()
