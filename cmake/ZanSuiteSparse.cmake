# SuiteSparse's KLU and UMFPACK (Debian libsuitesparse-dev), for the benchmark that measures them
# against the direct solver; nothing else uses them. Defines ZanSuiteSparse::klu_umfpack when found.
if(NOT TARGET ZanSuiteSparse::klu_umfpack)
  find_path(ZAN_SUITESPARSE_INCLUDE_DIR klu.h PATH_SUFFIXES suitesparse)
  set(zan_suitesparse_libraries)
  set(zan_suitesparse_found TRUE)
  foreach(lib klu umfpack btf amd colamd suitesparseconfig)
    find_library(ZAN_SUITESPARSE_${lib}_LIBRARY ${lib})
    if(ZAN_SUITESPARSE_${lib}_LIBRARY)
      list(APPEND zan_suitesparse_libraries ${ZAN_SUITESPARSE_${lib}_LIBRARY})
    else()
      set(zan_suitesparse_found FALSE)
    endif()
  endforeach()
  if(ZAN_SUITESPARSE_INCLUDE_DIR AND EXISTS "${ZAN_SUITESPARSE_INCLUDE_DIR}/umfpack.h" AND zan_suitesparse_found)
    add_library(ZanSuiteSparse::klu_umfpack INTERFACE IMPORTED)
    set_target_properties(ZanSuiteSparse::klu_umfpack PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES "${ZAN_SUITESPARSE_INCLUDE_DIR}"
      INTERFACE_LINK_LIBRARIES "${zan_suitesparse_libraries}")
    message(STATUS "SuiteSparse KLU and UMFPACK: ${ZAN_SUITESPARSE_INCLUDE_DIR}")
  else()
    message(STATUS "SuiteSparse KLU and UMFPACK not found: bench_direct_suitesparse is not built")
  endif()
endif()
