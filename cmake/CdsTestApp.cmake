# The application of the class-data archive tests (test/jdk/apps/cds), built
# with the build machine's JDK for every runtime from 11 on:
#   <out_dir>/cds-app.jar             the main class
#   <out_dir>/cds-lib-<variant>.jar   its library, in three variants: "one"
#                                     and "two" are stored uncompressed, so
#                                     that they have the same size; "three"
#                                     ("three!") has another.
function(halyard_add_cds_test_app target out_dir)
  find_program(HALYARD_JAVAC javac HINTS "/usr/lib/jvm/default-java/bin" REQUIRED)
  find_program(HALYARD_JAR jar HINTS "/usr/lib/jvm/default-java/bin" REQUIRED)
  set(src "${CMAKE_SOURCE_DIR}/test/jdk/apps/cds")
  set(work "${CMAKE_CURRENT_BINARY_DIR}/cds-app")
  set(javac "${HALYARD_JAVAC}" --release 11 -encoding UTF-8 -Xlint:all -Werror)
  set(app_sources "${src}/app/probe/cds/CdsApp.java")
  set(outputs "${out_dir}/cds-app.jar")
  set(commands
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${work}/classes"
    COMMAND ${javac} -d "${work}/classes/lib-one" "${work}/one/probe/cds/lib/Version.java"
    COMMAND ${javac} -cp "${work}/classes/lib-one" -d "${work}/classes/app" ${app_sources}
    COMMAND "${HALYARD_JAR}" --create --file "${out_dir}/cds-app.jar" -C "${work}/classes/app" .)
  foreach(text IN ITEMS one two three!)
    string(REPLACE "!" "" variant "${text}")
    set(CDS_LIB_TEXT "${text}")
    configure_file("${src}/lib/probe/cds/lib/Version.java.in"
      "${work}/${variant}/probe/cds/lib/Version.java" @ONLY)
    list(APPEND outputs "${out_dir}/cds-lib-${variant}.jar")
    list(APPEND commands
      COMMAND ${javac} -d "${work}/classes/lib-${variant}" "${work}/${variant}/probe/cds/lib/Version.java"
      COMMAND "${HALYARD_JAR}" --create --no-compress --file "${out_dir}/cds-lib-${variant}.jar"
              -C "${work}/classes/lib-${variant}" .)
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
    ${commands}
    DEPENDS ${app_sources} "${src}/lib/probe/cds/lib/Version.java.in"
    COMMENT "Compiling the class-data archive test application"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
