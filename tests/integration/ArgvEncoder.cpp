// Stands in for the encoder: appends its arguments to the file named by
// ORV_ARGV_LOG, each ended by a zero byte and the call ended by a newline,
// writes one progress line and exits 0. When the source (the argument
// after -i) holds the text of ORV_ARGV_FAIL_IF, it fails as the encoder
// does: one error line on standard error after its progress, exit status 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    std::string source;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-i") == 0) source = argv[i + 1];
    if (const char* log = std::getenv("ORV_ARGV_LOG")) {
        std::ofstream out(log, std::ios::binary | std::ios::app);
        for (int i = 1; i < argc; ++i) out << argv[i] << '\0';
        out << '\n';
    }
    std::fputs("size=       1kB time=1.00 bitrate=   8.0kbits/s\r", stdout);
    const char* failIf = std::getenv("ORV_ARGV_FAIL_IF");
    if (failIf != nullptr && *failIf != '\0' && source.find(failIf) != std::string::npos) {
        std::fflush(stdout);
        std::fprintf(stderr,
                     "kodra: cannot read \"%s\": Invalid data found when processing input\n",
                     source.c_str());
        return 1;
    }
    return 0;
}
