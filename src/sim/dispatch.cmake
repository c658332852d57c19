# The CMake side of the model families' records (src/sim/model_dispatcher.cpp): each family's run
# driver instances and one generated header, sim/dispatch_sizes.hpp, that lists for every family the
# counts it is instantiated for and the counts cmake/ZanInstantiate.cmake gives it. The dispatcher
# builds its tables from the first and checks the second against the family's range at compile time
# (static_assert), so the lists here and the ranges in core/unknown_layout.hpp cannot disagree.
# Include this file after zan_sim is defined.
set(zan_dispatch_generated ${CMAKE_CURRENT_BINARY_DIR}/generated)
set_property(GLOBAL PROPERTY ZAN_FAMILY_SIZES "")

# zan_family_sizes(<Family> BUILT <sizes...> SUPPORTED <sizes...>)
# Adds k<Family>DriverSizes (the built counts) and k<Family>SupportedSizes to the generated header.
function(zan_family_sizes family)
  cmake_parse_arguments(ARG "" "" "BUILT;SUPPORTED" ${ARGN})
  set(text "")
  foreach(kind Driver Supported)
    if(kind STREQUAL "Driver")
      set(sizes ${ARG_BUILT})
    else()
      set(sizes ${ARG_SUPPORTED})
    endif()
    list(LENGTH sizes count)
    string(REPLACE ";" ", " values "${sizes}")
    string(APPEND text "inline constexpr std::array<int, ${count}> k${family}${kind}Sizes = {${values}};\n")
  endforeach()
  set_property(GLOBAL APPEND_STRING PROPERTY ZAN_FAMILY_SIZES "${text}")
endfunction()

# zan_family_driver(<Family> <driver header> <driver template> <sizes...>)
# Instantiates the family's run driver (dispatch_instance.cpp.in) for each of its counts that the
# cell model is built for (a narrowed ZAN_N_LIST narrows these too) and lists both in the header.
function(zan_family_driver family header function)
  set(built)
  foreach(n ${ARGN})
    if(n IN_LIST ZAN_N_BLACKOIL)
      list(APPEND built ${n})
    endif()
  endforeach()
  set(ZAN_FAMILY ${family})
  set(ZAN_DRIVER_HEADER ${header})
  set(ZAN_DRIVER_FUNCTION ${function})
  string(TOLOWER ${family} prefix)
  zan_instantiate(zan_sim ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/dispatch_instance.cpp.in ${prefix}_driver ${built})
  zan_family_sizes(${family} BUILT ${built} SUPPORTED ${ARGN})
endfunction()

# One line per family. The black-oil driver's instances share the per-N units of instantiate/.
zan_family_sizes(BlackOil BUILT ${ZAN_N_BLACKOIL} SUPPORTED ${ZAN_N_BLACKOIL_ALL})
zan_family_driver(Compositional sim/compositional_driver_impl.hpp runCompositional ${ZAN_N_COMPOSITIONAL})
zan_family_driver(Co2Storage sim/co2_driver_impl.hpp runCo2Storage ${ZAN_N_CO2})
zan_family_driver(Steam sim/steam_driver_impl.hpp runSteam ${ZAN_N_STEAM})
zan_family_driver(KvThermal sim/kv_driver_impl.hpp runKvThermal ${ZAN_N_KV})
zan_family_driver(StarsChem sim/stars_driver_impl.hpp runStarsChem ${ZAN_N_STARS})

get_property(ZAN_FAMILY_SIZES GLOBAL PROPERTY ZAN_FAMILY_SIZES)
configure_file(${CMAKE_CURRENT_LIST_DIR}/dispatch_sizes.hpp.in ${zan_dispatch_generated}/sim/dispatch_sizes.hpp
               @ONLY)
target_include_directories(zan_sim PUBLIC ${zan_dispatch_generated})
