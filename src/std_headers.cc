// Compiled only for the precompiled header of the standard library that every library of src uses.
