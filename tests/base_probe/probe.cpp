// The probe's own code is nothing: what it links is every object of velmora_base (see
// tests/CMakeLists.txt), with none of the libraries above it.
int velmoraBaseProbe()
{
    return 0;
}
