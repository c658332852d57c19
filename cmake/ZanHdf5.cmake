# The serial HDF5 C library as the interface target zan_hdf5, found in one place for every library
# that reads or writes HDF5 files. Debian installs the MPI build beside the serial one (libvtk9-dev
# pulls it in) and may point hdf5.pc and FindHDF5 at it: the serial build is asked for by name, and
# configuration stops when the headers found belong to a parallel build.
include_guard(GLOBAL)

find_package(PkgConfig REQUIRED)
pkg_check_modules(ZAN_HDF5 QUIET IMPORTED_TARGET GLOBAL hdf5-serial)
if(ZAN_HDF5_FOUND)
  set(zan_hdf5_includes ${ZAN_HDF5_INCLUDE_DIRS})
  set(zan_hdf5_link PkgConfig::ZAN_HDF5)
else()
  set(HDF5_PREFER_PARALLEL OFF)
  find_package(HDF5 REQUIRED COMPONENTS C)
  if(HDF5_IS_PARALLEL)
    message(FATAL_ERROR "HDF5: only a parallel (MPI) HDF5 was found; install the serial library (libhdf5-dev)")
  endif()
  set(zan_hdf5_includes ${HDF5_C_INCLUDE_DIRS} ${HDF5_INCLUDE_DIRS})
  set(zan_hdf5_link ${HDF5_C_LIBRARIES})
endif()

find_file(ZAN_HDF5_PUBCONF H5pubconf.h PATHS ${zan_hdf5_includes} NO_DEFAULT_PATH NO_CACHE)
if(NOT ZAN_HDF5_PUBCONF)
  message(FATAL_ERROR "HDF5: H5pubconf.h not found in '${zan_hdf5_includes}'")
endif()
file(STRINGS ${ZAN_HDF5_PUBCONF} zan_hdf5_parallel REGEX "^#define H5_HAVE_PARALLEL 1")
if(zan_hdf5_parallel)
  message(FATAL_ERROR "HDF5: ${ZAN_HDF5_PUBCONF} belongs to a parallel (MPI) HDF5; the suite needs the serial one")
endif()

add_library(zan_hdf5 INTERFACE)
target_include_directories(zan_hdf5 SYSTEM INTERFACE ${zan_hdf5_includes})
target_link_libraries(zan_hdf5 INTERFACE ${zan_hdf5_link})
message(STATUS "HDF5: serial library, headers in ${zan_hdf5_includes}")
