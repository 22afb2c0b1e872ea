// Around the single-header libraries the platform compiles (stb_image,
// stb_truetype): their code is not ours to change, so the warnings that our
// strict build turns into errors are silenced inside them, and only there.
#pragma once

#if defined(__GNUC__)
#define ZARNO_THIRD_PARTY_BEGIN                                         \
    _Pragma("GCC diagnostic push")                                      \
    _Pragma("GCC diagnostic ignored \"-Wconversion\"")                  \
    _Pragma("GCC diagnostic ignored \"-Wsign-compare\"")                \
    _Pragma("GCC diagnostic ignored \"-Wunused-function\"")             \
    _Pragma("GCC diagnostic ignored \"-Wmissing-field-initializers\"")  \
    _Pragma("GCC diagnostic ignored \"-Wimplicit-fallthrough\"")
#define ZARNO_THIRD_PARTY_END _Pragma("GCC diagnostic pop")
#else
#define ZARNO_THIRD_PARTY_BEGIN
#define ZARNO_THIRD_PARTY_END
#endif
