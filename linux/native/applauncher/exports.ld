/* The launcher's dynamic symbol table: jvmLauncherGetAPI and nothing else. */
VERSION {
  {
    global: jvmLauncherGetAPI;
    local: *;
  };
}
