# cmake --install: both programs, the demo songs, the desktop entry, the icon and the licence,
# in the freedesktop layout below the prefix.
include(GNUInstallDirs)
foreach(program strumdeck-gl strumdeck-d3d)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
if(STRUMDECK_DEMO_SONGS)
  install(DIRECTORY ${STRUMDECK_DEMO_SONGS_DIR}/ DESTINATION ${STRUMDECK_INSTALL_SONGS_DIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/assets/strumdeck.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/strumdeck-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME strumdeck.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
