// headless-run: shows a GLUT program on a private Xvfb when there is no
// display, saves a picture of its window once the first frame is drawn,
// then closes the window the way a window manager would.
//
//   headless-run PICTURE.png PROGRAM [ARGUMENT...]
//
// The exit status is the program's (128 + N if signal N ended it).

#include "child_process.hpp"
#include "contract.hpp"
#include "deadline.hpp"
#include "png_file.hpp"
#include "x_client.hpp"
#include "xvfb_server.hpp"

#include <cstdio>
#include <exception>

using namespace harness;

static int status_code(const ExitStatus &status)
{
    return status.signaled ? 128 + status.code : status.code;
}

static int run(const std::string &picture, const std::vector<std::string> &command)
{
    XvfbServer server;
    XClient x(server.display(), server.cookie());
    Spawn spawn;
    spawn.argv = command;
    spawn.env = server.client_env();
    spawn.capture_output = false;
    ChildProcess program(spawn);

    const auto window = x.wait_for_client_window(window_timeout, [&] { return !program.running(); });
    if (!window) {
        if (const auto status = program.poll()) {
            std::fprintf(stderr, "headless-run: %s ended before showing a window (%s)\n", command[0].c_str(),
                         status->describe().c_str());
            return status_code(*status);
        }
        std::fprintf(stderr, "headless-run: no window within %lld s\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(window_timeout).count()));
        return status_code(program.kill());
    }

    // The root is white, and a frame paints the whole window: it is there
    // once no white is left.
    const auto image = x.wait_for_image(
        *window, [](const Image &i) { return !i.any(white); }, frame_timeout);
    const bool drawn = image && !image->any(white);
    if (!drawn)
        std::fprintf(stderr, "headless-run: no frame was drawn; saving the window as it is\n");
    if (image) {
        std::string error;
        if (write_png(*image, picture, error))
            std::printf("headless-run: %dx%d picture of the window saved to %s\n", image->width, image->height,
                        picture.c_str());
        else
            std::fprintf(stderr, "headless-run: %s\n", error.c_str());
    } else {
        std::fprintf(stderr, "headless-run: the window could not be read (it is not mapped)\n");
    }

    x.request_close(*window);
    if (const auto status = program.wait_for_exit(exit_timeout))
        return status_code(*status);
    std::fprintf(stderr, "headless-run: %s did not end when its window was closed\n", command[0].c_str());
    return status_code(program.kill());
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: headless-run PICTURE.png PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    try {
        return run(argv[1], std::vector<std::string>(argv + 2, argv + argc));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "headless-run: %s\n", e.what());
        return 1;
    }
}
