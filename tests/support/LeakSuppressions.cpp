// Linked into every test program. Fontconfig keeps its configuration for the life of the process
// and never frees it; Mesa's software driver keeps the buffers of GL's feedback mode past the
// context's end. The leak checker of the sanitizer build is told so, and only so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:swrast_dri.so\n";
}
