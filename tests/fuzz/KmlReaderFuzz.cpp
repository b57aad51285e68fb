// Feeds arbitrary bytes to Placken's KML conversion: it must end without a crash, a hang or undefined
// behaviour, and every record it writes must end with the empty line that closes it.

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "converter/KmlConverter.h"

namespace {

class NullClient : public placken::ConversionClient {
public:
    struct Sink : placken::OutputSink {
        void write(std::string_view text) override { written += text; }
        bool commit(std::string&) override {
            // A record is closed by an empty line, so a non-empty output ends with two line feeds.
            if (!written.empty() && !written.ends_with("\n\n")) std::abort();
            return true;
        }
        std::string name() const override { return "out.txt"; }
        std::string written;
    };
    std::unique_ptr<placken::OutputSink> openOutput(const placken::FolderRule&, std::string&) override {
        return std::make_unique<Sink>();
    }
    void log(std::string_view) override {}
    void problem(std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    NullClient client;
    placken::convertKml(in, "fuzz.kml", client);
    return 0;
}
