# Corrects the Turtle that JUCE's LV2 helper writes into the bundle, after it has written it:
#   cmake -DBUNDLE=<folder of the .lv2 bundle> -P tidy_lv2_turtle.cmake
# - the maintainer's empty e-mail, foaf:mbox <>, which hosts resolve to the dsp.ttl file itself;
# - the one preset JUCE writes for program 0: it has no name and selects a program we do not have;
# - doap:maintainer and doap:release belong to a doap:Project, so the plug-in says it is one too;
# - the UI's ui:noUserResize listed as extension data (it is a feature) and opts:interface listed as an
#   optional feature (it is extension data, listed as such already).
# Safe to run again on a corrected bundle. Fails if anything it corrects is still there afterwards.

if(NOT BUNDLE OR NOT IS_DIRECTORY "${BUNDLE}")
  message(FATAL_ERROR "tidy_lv2_turtle: BUNDLE must name the .lv2 folder (got '${BUNDLE}')")
endif()

function(tidy file)
  set(path "${BUNDLE}/${file}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "tidy_lv2_turtle: ${path} is missing")
  endif()
  file(READ "${path}" text)
  set(original "${text}")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE 1 ${last} 2)
    math(EXPR j "${i} + 1")
    string(REGEX REPLACE "${ARGV${i}}" "${ARGV${j}}" text "${text}")
  endforeach()
  if(NOT text STREQUAL original)
    file(WRITE "${path}" "${text}")
  endif()
  set(tidied "${text}" PARENT_SCOPE)
endfunction()

function(refuse file text pattern what)
  if(text MATCHES "${pattern}")
    message(FATAL_ERROR "tidy_lv2_turtle: ${file} still has ${what}")
  endif()
endfunction()

tidy(dsp.ttl
  "\t\tfoaf:mbox <> ;\n" ""
  "\n\ta lv2:Plugin ;\n" "\n\ta lv2:Plugin ,\n\t\tdoap:Project ;\n")
refuse(dsp.ttl "${tidied}" "foaf:mbox <>" "an empty e-mail")
refuse(dsp.ttl "${tidied}" "\n\ta lv2:Plugin ;" "a plug-in that is no doap:Project")

tidy(manifest.ttl
  "<[^>\n]*>\n\ta pset:Preset ;\n[^\n]*\n[^\n]*\n[^\n]*\n\n?" "")
refuse(manifest.ttl "${tidied}" "pset:Preset" "a preset")

tidy(ui.ttl
  "(\tlv2:extensionData\n[^;]*)\t\tui:noUserResize ,\n" "\\1"
  "(\tlv2:optionalFeature\n[^;]*)\t\topts:interface ,\n" "\\1")
refuse(ui.ttl "${tidied}" "\tlv2:extensionData\n[^;]*ui:noUserResize" "ui:noUserResize as extension data")
refuse(ui.ttl "${tidied}" "\tlv2:optionalFeature\n[^;]*opts:interface" "opts:interface as a feature")
