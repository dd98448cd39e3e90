# Everything the plug-in carries besides code, embedded in a fixed order:
# factory IRs, factory presets, fonts, knob images, logo, wordmark, user manual.
set(TONVIK_IR_NAMES
    "AGATE I" "AGATE II" "AGATE III" "BERYL I" "BERYL II" "BERYL III"
    "CORAL I" "CORAL II" "CORAL III" "DIAMOND I" "DIAMOND II" "DIAMOND III"
    "GARNET I" "GARNET II" "GARNET III" "JADE I" "JADE II" "JADE III"
    "OPAL I" "OPAL II" "QUARTZ I" "QUARTZ II" "RUBY I" "RUBY II" "TOPAZ I")

set(TONVIK_PRESET_NAMES
    "Agate Sludge" "Bedroom Hero" "Beryl Hammer" "Beryl Plated Crunch" "Beryl Waves"
    "Cab Ride Home" "Cab Sav" "Chicken Pickin'" "Chug Life" "Coral Reef Blues" "Default"
    "Diamond Block Party" "Diamond Gates" "Diamond Signals" "Djent Lemonade" "Fizz Buster"
    "Garage Days" "Garnet Doom" "Garnet Glow" "Garnet Tower Clean" "Indie Sparkle"
    "Jade Hour" "Lead Me On" "Load Bearing Riffs" "Mud Be Gone" "Palm Mute Paradise"
    "Small Room Big Dreams" "Stadium Sized" "Sunday Morning Clean"
    "Tight Like Skinny Jeans" "Two Cabs Are Better Than One")

set(TONVIK_RESOURCE_FILES)
foreach(name IN LISTS TONVIK_IR_NAMES)
    list(APPEND TONVIK_RESOURCE_FILES "${CMAKE_CURRENT_SOURCE_DIR}/assets/irs/${name}.wav")
endforeach()
foreach(name IN LISTS TONVIK_PRESET_NAMES)
    list(APPEND TONVIK_RESOURCE_FILES "${CMAKE_CURRENT_SOURCE_DIR}/assets/presets/${name}.zlm")
endforeach()
foreach(name JostBlack MontserratBold MontserratLight MontserratMedium)
    list(APPEND TONVIK_RESOURCE_FILES "${CMAKE_CURRENT_SOURCE_DIR}/assets/fonts/${name}.ttf")
endforeach()
foreach(name PLUMO_KNOB_BLACK PLUMO_KNOB_BLUE PLUMO_KNOB_GREEN PLUMO_KNOB_PINK
             PLUMO_Knob_White PLUMO_KNOB_YELLOW TONVIK_LOGO)
    list(APPEND TONVIK_RESOURCE_FILES "${CMAKE_CURRENT_SOURCE_DIR}/assets/images/${name}.png")
endforeach()
list(APPEND TONVIK_RESOURCE_FILES "${CMAKE_CURRENT_SOURCE_DIR}/assets/images/TONVIK_WORDMARK.svg")
list(APPEND TONVIK_RESOURCE_FILES "${CMAKE_CURRENT_SOURCE_DIR}/assets/docs/TonvikManual.html")

# A file that does not exist yet is left out; the lookup then simply lacks it.
set(TONVIK_EMBEDDED_FILES)
foreach(file IN LISTS TONVIK_RESOURCE_FILES)
    if(EXISTS "${file}")
        list(APPEND TONVIK_EMBEDDED_FILES "${file}")
    else()
        message(STATUS "Not embedded (missing): ${file}")
    endif()
endforeach()
list(LENGTH TONVIK_EMBEDDED_FILES TONVIK_EMBEDDED_COUNT)
message(STATUS "Embedded resources: ${TONVIK_EMBEDDED_COUNT}")

if(TONVIK_EMBEDDED_COUNT GREATER 0)
    juce_add_binary_data(tonvik_resources NAMESPACE TonvikBinary HEADER_NAME TonvikBinaryData.h
        SOURCES ${TONVIK_EMBEDDED_FILES})
    target_compile_definitions(tonvik_resources INTERFACE TONVIK_HAS_BINARY_DATA=1)
    # The framework regenerates the data only when the list of files changes: an edited
    # file (the manual, a preset) must regenerate it too.
    add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_tonvik_resources/JuceLibraryCode/BinaryData1.cpp"
        APPEND DEPENDS ${TONVIK_EMBEDDED_FILES})
else()
    add_library(tonvik_resources INTERFACE)
endif()
set_target_properties(tonvik_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)
