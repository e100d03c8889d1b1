// The probe as a named module, for a launch by module path and main module.
module probe {
}
