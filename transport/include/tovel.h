/* Tovel: the USB transport to the copy board.
 *
 * One device, one client per process; all state is process-wide. Moves raw bytes on the bulk
 * OUT pipe 0x01 (64-byte chunks) and the bulk IN pipe 0x82 (transfers of up to 4096 bytes),
 * reports arrival and removal, and runs one listening thread. Every function returns one of
 * the TovelResult codes below (as an int32_t: the codes are the library's binary interface).
 *
 * Threads: the attach and detach notifications run on the library's notification thread; the
 * data callback on the listening thread (its buffer is reused after it returns: copy what you
 * keep); the progress callback on the thread that called tovelWrite.
 *
 * Tovel runs no event loop of its caller's: a caller that must keep its windows alive while a
 * long block goes out (firmware, header/footer) serves its events in the progress callback,
 * which runs after every chunk.
 *
 * Backend: libusb; when the environment variable TOVEL_SIMULATOR names a socket at tovelOpen,
 * the board simulator behind that socket instead.
 *
 * tovelListen announces its listener with the line "Start listening to pipe" on standard output.
 * A host whose standard output carries data (an image, a path a script reads) sets the
 * environment variable named by TOVEL_QUIET_ENV to "1" before tovelOpen; the line is then not
 * printed at all. Read at tovelOpen; any value other than empty or "0" means quiet. */
#ifndef TOVEL_H
#define TOVEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TOVEL_BUILDING)
#define TOVEL_API __attribute__((visibility("default")))
#else
#define TOVEL_API
#endif

/* The variable that keeps the listener's announcement off standard output (see above). */
#define TOVEL_QUIET_ENV "TOVEL_QUIET"

/* The results of the tovel* functions. */
enum TovelResult {
    TOVEL_SUCCESS = 0,
    TOVEL_FAILURE = 1,
    TOVEL_TIMEOUT = 2,
    TOVEL_OVERFLOW = 3,        /* more data came than the buffer holds */
    TOVEL_NO_DATA_HANDLER = 4, /* tovelListen without a data callback */
};

typedef void (*TovelNotify)(void);
typedef void (*TovelDataCallback)(unsigned char* data, uint32_t count);
typedef void (*TovelProgress)(int32_t percent);

/* Stores the notifications (either may be null), forgets the data callback, clears connected. */
TOVEL_API int32_t tovelInit(TovelNotify attach, TovelNotify detach);
/* Does nothing; TOVEL_SUCCESS. */
TOVEL_API int32_t tovelUnInit(void);
/* Starts watching for the device; it arrives later through the attach notification (also at
 * once for a board already plugged in). TOVEL_FAILURE when no backend can deliver arrival and
 * removal. */
TOVEL_API int32_t tovelOpen(uint16_t vendorId, uint16_t productId);
/* Releases the backend; no more notifications. Does not stop a listener. */
TOVEL_API int32_t tovelClose(void);
/* Starts the listening thread: TOVEL_NO_DATA_HANDLER for a null callback, TOVEL_FAILURE when
 * there is no device, no IN pipe or no thread. */
TOVEL_API int32_t tovelListen(TovelDataCallback callback);
/* TOVEL_FAILURE when no listener was started; else stops it and joins its thread. */
TOVEL_API int32_t tovelCloseListen(void);
/* Sends `length` bytes in 64-byte chunks (0 bytes: one empty chunk), each with `timeoutMs`.
 * After each chunk, progress(sent * 100 / length) on the calling thread (progress may be null). */
TOVEL_API int32_t tovelWrite(const void* data, uint32_t length, uint32_t timeoutMs,
                             TovelProgress progress);
/* One IN transfer of at most `length` bytes; the count is written only on success. */
TOVEL_API int32_t tovelRead(void* buffer, uint32_t length, uint32_t* count, uint32_t timeoutMs);
/* 1 from arrival until removal, else 0. */
TOVEL_API int32_t tovelIsConnected(void);
/* Resets pipe 0x82 then 0x01; TOVEL_FAILURE as soon as one fails. */
TOVEL_API int32_t tovelResetPipe(void);
/* Resets the device. */
TOVEL_API int32_t tovelResetDevice(void);

#ifdef __cplusplus
}
#endif

#endif /* TOVEL_H */
