#pragma once
// The host's basic suite: how an effect acquires every other suite by name and version.
// Natural packing, as the host's own declaration has none.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t int32;
typedef uint8_t uint8;

typedef int32 SPErr;
// One byte on macOS and Linux (four on Windows, not a target here).
typedef uint8 SPBoolean;

#define SPAPI

#define kSPBasicSuite "SP Basic Suite"
#define kSPBasicSuiteVersion 4

// Four-character codes, first character in the most significant byte.
#define kSPNoError ((SPErr)0)
#define kSPUnimplementedError ((SPErr)0x21494D50)  /* '!IMP' */
#define kSPSuiteNotFoundError ((SPErr)0x53214664)  /* 'S!Fd' */
#define kSPBadParameterError ((SPErr)0x5061726D)   /* 'Parm' */
#define kSPOutOfMemoryError ((SPErr)-148)

typedef struct SPBasicSuite {
    SPErr (*AcquireSuite)(const char *name, int32 version, const void **suite);
    SPErr (*ReleaseSuite)(const char *name, int32 version);
    SPBoolean (*IsEqual)(const char *token1, const char *token2);
    SPErr (*AllocateBlock)(size_t size, void **block);
    SPErr (*FreeBlock)(void *block);
    SPErr (*ReallocateBlock)(void *block, size_t newSize, void **newblock);
    SPErr (*Undefined)(void);
} SPBasicSuite;

#ifdef __cplusplus
}
#endif
