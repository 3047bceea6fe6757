// headless-run: shows a GLUT program on a private Xvfb when there is no
// display, saves a picture of its window once the first frame is drawn,
// then closes the window the way a window manager would.
//
//   headless-run PICTURE.png PROGRAM [ARGUMENT...]
//
// The exit status is the program's (128 + N if signal N ended it).

#include "contract.hpp"
#include "png_file.hpp"
#include "session.hpp"

#include <cstdio>
#include <exception>

using namespace harness;

static int status_code(const ExitStatus &status)
{
    return status.signaled ? 128 + status.code : status.code;
}

static int run(const std::string &picture, const std::vector<std::string> &command)
{
    Session session;
    Spawn spawn;
    spawn.argv = command;
    spawn.capture_output = false;
    ChildProcess &program = session.launch(spawn);

    if (!session.find_window()) {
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
    const auto image = session.look([](const Image &i) { return !i.any(white); });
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

    if (const auto status = session.close_and_wait())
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
