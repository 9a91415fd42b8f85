// Preloaded into the game (LD_PRELOAD) by the Wayland tests: a compositor
// that ends the connection while a write of the game's is under way, so that
// the write meets the closed socket before the game has read what came
// before the close, as on a loaded machine. Once the file that
// HELD_WRITE_TRIGGER names exists, the game's next write to its Wayland
// socket says so on standard error, then waits until the compositor has
// hung up (HOLD_MILLISECONDS at most) and goes on, to fail as such a write
// does. With HELD_WRITE_BAD_REQUEST set, a request to an object that does not
// exist is sent first: the compositor answers it with a protocol error and
// ends the connection, rather than the test ending the compositor.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <poll.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

enum { HOLD_MILLISECONDS = 60000 };
enum { NO_SUCH_OBJECT = 65535 };

typedef ssize_t (*SendMessage)(int, const struct msghdr*, int);

static int held; // the one write was held

// True when `fd` is connected to the socket that WAYLAND_DISPLAY names.
static int is_wayland_socket(int fd)
{
    const char* name = getenv("WAYLAND_DISPLAY");
    struct sockaddr_un peer;
    socklen_t size = sizeof peer;
    memset(&peer, 0, sizeof peer);
    if (name == NULL || getpeername(fd, (struct sockaddr*)&peer, &size) != 0 || peer.sun_family != AF_UNIX) return 0;
    const char* slash = strrchr(peer.sun_path, '/');
    return strcmp(slash != NULL ? slash + 1 : peer.sun_path, name) == 0;
}

// A request of opcode 0 and no arguments to NO_SUCH_OBJECT: the object's id,
// then the message's size in bytes (upper half) and opcode (lower half).
static void send_bad_request(SendMessage next, int fd, int flags)
{
    uint32_t request[2] = {NO_SUCH_OBJECT, (uint32_t)sizeof(uint32_t[2]) << 16};
    struct iovec part = {request, sizeof request};
    struct msghdr message;
    memset(&message, 0, sizeof message);
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    next(fd, &message, flags);
}

ssize_t sendmsg(int fd, const struct msghdr* message, int flags)
{
    const SendMessage next = (SendMessage)dlsym(RTLD_NEXT, "sendmsg");
    const char* trigger = getenv("HELD_WRITE_TRIGGER");
    if (!held && trigger != NULL && access(trigger, F_OK) == 0 && is_wayland_socket(fd)) {
        held = 1;
        if (getenv("HELD_WRITE_BAD_REQUEST") != NULL) send_bad_request(next, fd, flags);
        static const char said[] = "held_write: a write to the compositor is held until it hangs up\n";
        write(STDERR_FILENO, said, sizeof said - 1);
        // A hang-up is reported whatever events are asked for.
        struct pollfd socket = {fd, 0, 0};
        poll(&socket, 1, HOLD_MILLISECONDS);
    }
    return next(fd, message, flags);
}
