// The per-frame poll of the HTTP module with 50 requests in flight against a loopback server:
// plain HTTP, and HTTPS (a throw-away self-signed certificate, so each request also runs the
// TLS set-up and certificate check before it fails verification). Goal: every poll under 2 ms.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/net/Http.h"

namespace {

// One number sizes both the client's batch and the server's thread pool, so changing it keeps one
// worker per request.
constexpr int kInFlight = 50;

// A server on 127.0.0.1 that answers after a short delay, so requests overlap.
template <typename Server>
class Loopback {
public:
    template <typename... Args>
    explicit Loopback(Args&&... args) : server_(std::forward<Args>(args)...) {
        server_.Get("/r", [](const httplib::Request&, httplib::Response& r) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            r.set_content("ok", "text/plain");
        });
        // The server takes ownership of the pool made here. With 50 workers, 50 handlers can sleep
        // their 5 ms side by side; with 10, a batch would be served in five rounds and fewer
        // requests would overlap.
        server_.new_task_queue = [] { return new httplib::ThreadPool(kInFlight); };
        // Binding comes before the thread starts, so the port picked by the system is already
        // known here and only the accept loop runs on the other thread.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The order matters: stop() makes listen_after_bind() return, which lets join() finish.
    // Destroying a thread that is still joinable would end the process.
    ~Loopback() {
        server_.stop();
        thread_.join();
    }
    bool Valid() const { return port_ > 0 && server_.is_valid(); }
    int port() const { return port_; }

private:
    Server server_;
    std::thread thread_;
    int port_ = 0;
};

// Sends kInFlight requests, then polls until all have answered; reports the polls' times.
void RunBatches(benchmark::State& state, const std::string& url) {
    engine::HttpModule http;
    double worst = 0, total = 0, worstAfterFirst = 0;
    long polls = 0, slow = 0, batch = 0;
    for (auto _ : state) {
        // The callbacks hold this local by reference. The loop below leaves only at zero, so the
        // counter outlives every callback that changes it.
        int left = kInFlight;
        for (int i = 0; i < kInFlight; ++i) {
            engine::HttpRequest q;
            q.url = url;
            // The response is not looked at: a request that fails verification lowers the count
            // just as a successful one does, which lets the HTTPS batch end too.
            http.Send(std::move(q), [&](const engine::HttpResponse&) { --left; });
        }
        while (left > 0) {
            const auto t0 = std::chrono::steady_clock::now();
            http.Poll();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            worst = std::max(worst, ms);
            // Batch 0 is left out here, so costs paid only once at the start show in
            // `worst_poll_ms` but not in this figure.
            if (batch > 0) worstAfterFirst = std::max(worstAfterFirst, ms);
            if (ms > 2.0) ++slow;
            // Only the time inside Poll() is summed; the sleep below stays out of the mean.
            total += ms;
            ++polls;
            std::this_thread::sleep_for(std::chrono::microseconds(500));  // the rest of a frame
        }
        ++batch;
    }
    state.counters["worst_poll_after_first_batch_ms"] = worstAfterFirst;
    state.counters["polls_over_2ms"] = static_cast<double>(slow);
    state.counters["worst_poll_ms"] = worst;
    state.counters["mean_poll_ms"] = polls ? total / static_cast<double>(polls) : 0;
}

void BM_Poll50InFlightHttp(benchmark::State& state) {
    Loopback<httplib::Server> server;
    if (!server.Valid()) return state.SkipWithError("no loopback server");
    RunBatches(state, "http://127.0.0.1:" + std::to_string(server.port()) + "/r");
}
// Ten batches of 50 make 500 requests in the measured run.
BENCHMARK(BM_Poll50InFlightHttp)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Poll50InFlightHttps(benchmark::State& state) {
    // The process id in the name keeps two runs at the same time from sharing a directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("korvane-bench-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    // `-nodes` leaves the key without a passphrase, as the server is given none.
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " +
                            key + " -out " + cert + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        std::filesystem::remove_all(dir);
        return state.SkipWithError("openssl could not make a certificate");
    }
    {
        // This inner scope stops and joins the server before the directory with its certificate
        // and key is removed.
        Loopback<httplib::SSLServer> server(cert.c_str(), key.c_str());
        if (!server.Valid()) {
            state.SkipWithError("no loopback TLS server");
        } else {
            RunBatches(state, "https://127.0.0.1:" + std::to_string(server.port()) + "/r");
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Poll50InFlightHttps)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
