# One list of the equation counts each family is built for, shared by the explicit-instantiation
# files and the run-time dispatch tables so the two cannot disagree. Each family's list must be its
# range in src/core/unknown_layout.hpp (familySizes): the dispatcher checks that when it compiles.
set(ZAN_N_BLACKOIL_ALL 2 3 4 5 6 7 8 9 10 11 12 13 14)
# Development builds may narrow the black-oil equation counts (e.g. -DZAN_N_LIST="3;4"): only those
# instances are compiled and the dispatcher refuses the others. The test programs need the full list.
set(ZAN_N_LIST "${ZAN_N_BLACKOIL_ALL}" CACHE STRING "Black-oil equation counts to build (subset of 2..14)")
foreach(n ${ZAN_N_LIST})
  if(NOT n IN_LIST ZAN_N_BLACKOIL_ALL)
    message(FATAL_ERROR "ZAN_N_LIST: ${n} is not one of ${ZAN_N_BLACKOIL_ALL}")
  endif()
endforeach()
set(ZAN_N_BLACKOIL ${ZAN_N_LIST})
list(REMOVE_DUPLICATES ZAN_N_BLACKOIL)
list(SORT ZAN_N_BLACKOIL COMPARE NATURAL)
if(NOT ZAN_N_BLACKOIL)
  message(FATAL_ERROR "ZAN_N_LIST is empty")
endif()
# The CO2-storage fluid: isothermal (pressure and one state variable) and thermal.
set(ZAN_N_CO2 2 3)
set(ZAN_M_GEOCHEM 40 64)
set(ZAN_M_INIT 1)
# Compositional fluid: one equation per EOS component plus water; the flash's derivative slots.
set(ZAN_N_COMPOSITIONAL 2 3 4 5 6 7 8 9 10)
set(ZAN_M_FLASH 24)
# STARS-type components: one equation per fluid component.
set(ZAN_N_STARS 2 3 4 5 6 7)
set(ZAN_AD_SIZES ${ZAN_M_INIT} ${ZAN_N_BLACKOIL} ${ZAN_N_CO2} ${ZAN_M_GEOCHEM})
list(REMOVE_DUPLICATES ZAN_AD_SIZES)
# The steam model's equation count.
set(ZAN_N_STEAM 3)
# The K-value thermal model: water plus one to five components, and the energy equation.
set(ZAN_N_KV 3 4 5 6 7)
# The derivative counts of the thermal fluids' water properties (steam, K-value thermal and
# STARS-type), built whatever ZAN_N_LIST holds.
set(ZAN_N_WATER_PROPERTIES ${ZAN_M_INIT} ${ZAN_N_BLACKOIL} ${ZAN_N_STEAM} ${ZAN_N_KV} ${ZAN_N_STARS})
list(REMOVE_DUPLICATES ZAN_N_WATER_PROPERTIES)
list(SORT ZAN_N_WATER_PROPERTIES COMPARE NATURAL)

# zan_instantiate(<target> <template.cpp.in> <prefix> <sizes...>)
# Writes one translation unit per size from the template, with @ZAN_N@ replaced by the size,
# and adds them to <target>, so the instances compile in parallel. Calls with the same target and
# prefix share the units: the unit of a size holds the instances of every template given for that
# size, so that small instance lists do not each pay for a unit of their own.
function(zan_instantiate target template prefix)
  file(READ ${template} text)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${template})
  foreach(n ${ARGN})
    set(ZAN_N ${n})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/instantiate/${prefix}_${n}.cpp)
    set(key ZAN_INSTANCES_${target}_${prefix}_${n})
    get_property(previous GLOBAL PROPERTY ${key})
    if(previous)
      set(text_n "${previous}\n${text}")
    else()
      set(text_n "${text}")
      target_sources(${target} PRIVATE ${out})
      set_source_files_properties(${out} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
    set_property(GLOBAL PROPERTY ${key} "${text_n}")
    file(CONFIGURE OUTPUT ${out} CONTENT "${text_n}" @ONLY)
  endforeach()
endfunction()
