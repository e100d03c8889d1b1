# The Java probe applications of the real-runtime suites (test/jdk/apps),
# compiled by the machine's JDK for whatever tree needs them: the Linux
# launcher's suite and the Windows one run the same probes.
#
#   halyard_java_probes(<target> <dir>)
#
# makes <target> (part of every build) that fills <dir> with what each
# image copies into its app directory:
#   main/probe/*.class  the probe (class path entry one)
#   helper.jar          its helper classes (class path entry two)
#   probe-main.jar      both, with probe.Main as the main class
#   probe-mod.jar       both as the named module "probe"
#   splash.png          a 160x100 image of one colour, #2E8B57

# Debian's default JDK (tools/setup installs it) compiles the probes; the
# class files target 11, so every runtime from 17 on runs them.
set(_halyard_default_jdk_bin "/usr/lib/jvm/default-java/bin")
set(_halyard_probe_src "${CMAKE_CURRENT_LIST_DIR}/../test/jdk/apps")

function(halyard_java_probes target apps)
  find_program(HALYARD_JAVAC javac HINTS ${_halyard_default_jdk_bin} REQUIRED)
  find_program(HALYARD_JAR jar HINTS ${_halyard_default_jdk_bin} REQUIRED)
  find_program(HALYARD_CONVERT convert REQUIRED)

  get_filename_component(src "${_halyard_probe_src}" ABSOLUTE)
  set(classes "${CMAKE_CURRENT_BINARY_DIR}/${target}-classes")
  file(GLOB helper_sources CONFIGURE_DEPENDS "${src}/helper/probe/text/*.java")
  file(GLOB main_sources CONFIGURE_DEPENDS "${src}/main/probe/*.java")
  set(javac "${HALYARD_JAVAC}" --release 11 -encoding UTF-8 -Xlint:all -Werror)

  add_custom_command(
    OUTPUT "${apps}/main/probe/Main.class" "${apps}/helper.jar"
           "${apps}/probe-main.jar" "${apps}/probe-mod.jar"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${classes}" "${apps}/main"
    COMMAND ${javac} -d "${classes}/helper" ${helper_sources}
    COMMAND ${javac} -cp "${classes}/helper" -d "${apps}/main" ${main_sources}
    COMMAND ${javac} -d "${classes}/module" "${src}/module/module-info.java"
            ${main_sources} ${helper_sources}
    # Class path with two entries: the main class in a directory, its
    # helper in a jar.
    COMMAND "${HALYARD_JAR}" --create --file "${apps}/helper.jar" -C "${classes}/helper" .
    COMMAND "${HALYARD_JAR}" --create --file "${apps}/probe-main.jar" --main-class probe.Main
            -C "${apps}/main" . -C "${classes}/helper" .
    COMMAND "${HALYARD_JAR}" --create --file "${apps}/probe-mod.jar" -C "${classes}/module" .
    DEPENDS ${helper_sources} ${main_sources} "${src}/module/module-info.java"
    COMMENT "Compiling the probe applications into ${apps}"
    VERBATIM)
  add_custom_command(
    OUTPUT "${apps}/splash.png"
    COMMAND "${HALYARD_CONVERT}" -size 160x100 "xc:#2E8B57" "PNG24:${apps}/splash.png"
    COMMENT "Making the splash image"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS
    "${apps}/main/probe/Main.class" "${apps}/probe-mod.jar" "${apps}/splash.png")
endfunction()
