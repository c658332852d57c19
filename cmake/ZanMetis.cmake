# METIS (Debian libmetis-dev), the graph partitioner of the cells of a parallel run. Defines
# ZanMetis::metis.
if(NOT TARGET ZanMetis::metis)
  find_path(ZAN_METIS_INCLUDE_DIR metis.h)
  find_library(ZAN_METIS_LIBRARY metis)
  if(NOT ZAN_METIS_INCLUDE_DIR OR NOT ZAN_METIS_LIBRARY)
    message(FATAL_ERROR "METIS not found: install libmetis-dev (bash scripts/install-deps.sh)")
  endif()
  add_library(ZanMetis::metis INTERFACE IMPORTED)
  set_target_properties(ZanMetis::metis PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${ZAN_METIS_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${ZAN_METIS_LIBRARY}")
endif()
