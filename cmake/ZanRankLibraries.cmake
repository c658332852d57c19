# The libraries of a run on several ranks, found by header and library name (Debian ships no CMake
# files for them): METIS (libmetis-dev), the graph partitioner of the cells, and hypre
# (libhypre-dev, built with OpenMPI), whose BoomerAMG is the pressure stage. Defines
# ZanMetis::metis and ZanHypre::hypre.
function(zan_imported_library target header suffix library package)
  if(TARGET ${target})
    return()
  endif()
  string(MAKE_C_IDENTIFIER ${target} key)
  find_path(${key}_INCLUDE_DIR ${header} PATH_SUFFIXES ${suffix})
  find_library(${key}_LIBRARY ${library})
  if(NOT ${key}_INCLUDE_DIR OR NOT ${key}_LIBRARY)
    message(FATAL_ERROR "${library} not found: install ${package} (bash scripts/install-deps.sh)")
  endif()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${${key}_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${${key}_LIBRARY}")
endfunction()
zan_imported_library(ZanMetis::metis metis.h "" metis libmetis-dev)
zan_imported_library(ZanHypre::hypre HYPRE.h hypre HYPRE libhypre-dev)
