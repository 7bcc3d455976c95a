// The backend as it is deployed, with the real parts on loopback: several backend processes on
// one PostgreSQL cluster, a streaming replica for the reads, and nginx in front of two instances.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SamplePromo.h"
#include "online/API_Response.h"
#include "online/DataBlock.h"
#include "online/Http.h"
#include "platform/net/CurlHttpClient.h"
#include "support/HeldProcess.h"
#include "support/PostgresCluster.h"
#include "support/TempDir.h"
#include "support/TestCertificate.h"

namespace {

using Clock = std::chrono::steady_clock;

// One tollivar-backend process on a free loopback port.
class Instance {
public:
    // Port 0 lets the system choose a free port, and the backend's first output line tells which
    // one it got. The constructor waits up to 20 seconds for that line. If it doesn't have the
    // expected form, _port stays 0, so tests check port() before they use base().
    explicit Instance(std::vector<std::string> args) {
        args.insert(args.begin(), {TOLLIVAR_BACKEND_BIN, "--host", "127.0.0.1", "--port", "0"});
        _process = std::make_unique<tests::HeldProcess>(args, true);
        const std::string line = _process->ReadLine(std::chrono::seconds(20));
        std::sscanf(line.c_str(), "listening on %d", &_port);
    }
    int port() const { return _port; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(_port); }
    void Stop() { _process->Stop(); }

private:
    std::unique_ptr<tests::HeldProcess> _process;
    int _port = 0;
};

// One call as the game makes it.
game::API_Response Call(engine::HttpClient& client, const std::string& base, const std::string& method,
                        const std::string& val1 = "", const std::string& val2 = "",
                        const std::string& val3 = "") {
    const std::string url = base + "/Apps/Tollivar/api.php";
    // The method name and the three values travel as two form fields, with the values packed into
    // one JSON block. Unused values are sent as empty strings.
    const std::string body = game::Http::Post(
        client, url, {{"api_method", method}, {"api_data", game::DataBlock{val1, val2, val3}.ToJson()}});
    auto response = game::API_Response::Parse(body);
    // A body that doesn't parse becomes an error response carrying the raw text, so callers only
    // have to check IsError and a failed assertion can show what came back.
    if (!response) return game::API_Response{true, "unreadable: " + body, std::nullopt};
    return *response;
}

// Gives the raw response data, such as {"id":"42"} for a known name. The tests below expect the
// text "null" for an unknown one, and "error" stands for a failed call.
std::string IdOf(engine::HttpClient& client, const std::string& base, const std::string& name) {
    auto reply = Call(client, base, "getIDbyName", name);
    return reply.IsError ? "error" : reply.ResponseData.value_or("");
}

std::vector<std::string> ListedNames(engine::HttpClient& client, const std::string& base) {
    // Parsing without exceptions turns malformed text into a discarded value, which isn't an
    // array, so a failed call gives an empty list. An entry of alice with 321 points becomes
    // "alice=321", which lets a test compare whole lists in order.
    auto list =
        nlohmann::json::parse(Call(client, base, "getHighscores").ResponseData.value_or(""), nullptr, false);
    std::vector<std::string> names;
    if (list.is_array())
        for (const auto& entry : list)
            names.push_back(entry.value("name", "") + "=" + std::to_string(entry.value("score", 0)));
    return names;
}

TEST(BackendDeploy, SeveralBackendsShareOnePostgresDatabase) {
    tests::PostgresCluster cluster;
    ASSERT_TRUE(cluster.ok()) << cluster.error();
    tests::TempDir dir;
    ASSERT_TRUE(backend::SamplePromo::Write(dir.File("promo")));
    std::vector<std::unique_ptr<Instance>> instances;
    for (int i = 0; i < 3; ++i) {
        // The three instances share the database and the promotion folder, but each has a data
        // folder of its own. What one instance learns from another therefore has to come through
        // PostgreSQL.
        instances.push_back(std::make_unique<Instance>(std::vector<std::string>{
            "--db", cluster.uri(), "--data-dir", dir.File("data" + std::to_string(i)), "--promo-dir",
            dir.File("promo")}));
        ASSERT_GT(instances.back()->port(), 0) << "instance " << i << " did not start";
    }
    engine::CurlHttpClient client;
    const std::string a = instances[0]->base(), b = instances[1]->base(), c = instances[2]->base();

    // Registered on one, found on the others with the same id; changed on one, listed on another.
    auto registered = Call(client, a, "insertUser", "alice");
    ASSERT_FALSE(registered.IsError) << registered.ErrorMessage.value_or("");
    const std::string id = IdOf(client, a, "alice");
    ASSERT_EQ(id.rfind("{\"id\":\"", 0), 0u) << id;
    EXPECT_EQ(IdOf(client, b, "alice"), id);
    EXPECT_EQ(IdOf(client, c, "alice"), id);
    // The name is taken for the whole database, so a second registration has to fail on an
    // instance that didn't handle the first one.
    EXPECT_TRUE(Call(client, b, "insertUser", "alice").IsError);
    // Cuts the bare id out of the JSON text: the prefix {"id":" has 7 characters and the ending "}
    // has 2. For {"id":"42"} the size is 11, so 2 characters from position 7 give 42.
    const std::string number = id.substr(7, id.size() - 9);
    EXPECT_EQ(Call(client, c, "updateHighscore", "alice", "321", number).ResponseData, "SUCCESS");
    EXPECT_EQ(ListedNames(client, a), std::vector<std::string>{"alice=321"});
    // The data returned by insertUser is what authorises the deletion here, and it is accepted by
    // a different instance from the one that issued it. The look-up on the third instance then has
    // to miss.
    EXPECT_EQ(Call(client, b, "deleteAccount", number, *registered.ResponseData).ResponseData, "SUCCESS");
    EXPECT_EQ(IdOf(client, c, "alice"), "null");

    // The same name sent to two backends at the same moment: exactly one of them registers it.
    constexpr int kNames = 10;
    for (int n = 0; n < kNames; ++n) {
        const std::string name = "twin" + std::to_string(n);
        std::atomic<int> wins{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> racers;
        for (const std::string& base : {a, b}) {
            // The address is captured by value because the loop's reference ends with its
            // iteration. The name, the counter and the flag are captured by reference, which holds
            // because both threads are joined before these go out of scope.
            racers.emplace_back([&, base] {
                engine::CurlHttpClient own;
                own.GetStatus(base + "/Apps/Tollivar/api.php", 3000);  // connected before the start
                while (!go) std::this_thread::yield();
                if (!Call(own, base, "insertUser", name).IsError) ++wins;
            });
        }
        // Gives both threads time to connect and reach the waiting loop. Releasing them with one
        // flag makes the two inserts overlap as closely as possible, and ten names repeat the
        // race.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        go = true;
        for (auto& racer : racers) racer.join();
        // Zero wins would mean that both sides lost the race, and two that the name was registered
        // twice.
        EXPECT_EQ(wins.load(), 1) << name;
    }
    // The promotions come from the one shared folder.
    for (const auto& instance : instances) {
        auto count = game::API_Response::Parse(
            game::Http::Post(client, instance->base() + "/Apps/Tollivar/Ad/AdCount.php",
                             {{"api_method", ""}, {"api_data", game::DataBlock{}.ToJson()}}));
        EXPECT_TRUE(count && count->ResponseData == "2");
    }
}

TEST(BackendDeploy, AReplicaRefusesWritesAndShowsThePrimarysSoon) {
    tests::PostgresCluster primary;
    ASSERT_TRUE(primary.ok()) << primary.error();
    // The second cluster is given the primary's port and follows it. Destruction runs in reverse
    // order, so the backend goes first, then the replica, and the primary last.
    tests::PostgresCluster replica(primary.port());
    ASSERT_TRUE(replica.ok()) << replica.error();
    tests::TempDir dir;
    // With both addresses given, writes go to the primary through --db and look-ups to the replica
    // through --read-db.
    Instance backend({"--db", primary.uri(), "--read-db", replica.uri(), "--data-dir", dir.path()});
    ASSERT_GT(backend.port(), 0);

    engine::CurlHttpClient client;
    ASSERT_FALSE(Call(client, backend.base(), "insertUser", "bob").IsError);
    // The look-up reads the replica: it shows the new user once the replica has replayed it.
    std::string id = "null";
    const auto start = Clock::now();
    // Replication is asynchronous, so an answer of "null" or an error just after the insert counts
    // as not yet there. Only a JSON object ends the wait early. After 10 seconds the last answer
    // is kept for the failure message.
    while (id.rfind("{", 0) != 0 && Clock::now() - start < std::chrono::seconds(10)) {
        auto reply = Call(client, backend.base(), "getIDbyName", "bob");
        id = reply.IsError ? "error: " + reply.ErrorMessage.value_or("") : reply.ResponseData.value_or("");
        if (id.rfind("{", 0) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(id.rfind("{\"id\":\"", 0), 0u) << "not on the replica after 10 s: " << id;
    // Asking each cluster directly, past the backend, shows their roles: the primary holds exactly
    // one row for the user, and the replica reports that it is in recovery, which PostgreSQL
    // prints as t.
    EXPECT_EQ(primary.Query("SELECT count(*) FROM users WHERE name = 'bob'"), "1");
    EXPECT_EQ(replica.Query("SELECT pg_is_in_recovery()"), "t");
    // A standby in recovery runs its transactions read-only, so PostgreSQL rejects the insert
    // whatever the row holds. Query hands back the error text, which is searched for that reason.
    const std::string refused =
        replica.Query("INSERT INTO users (name, code_hash) VALUES ('intruder', '\\x00')");
    EXPECT_NE(refused.find("read-only"), std::string::npos) << refused;
    // The backend's reads did reach the replica.
    EXPECT_NE(
        replica.Query("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'tollivar-backend'"),
        "0");
}

TEST(BackendDeploy, NginxInFrontOfTwoInstancesTerminatesTlsAndServesTheGame) {
    tests::TempDir dir;
    tests::TestCertificate certificate(dir.path());
    ASSERT_TRUE(certificate.ok());
    ASSERT_EQ(::mkdir(dir.File("web").c_str(), 0755), 0);
    std::ofstream(dir.File("web/index.html")) << "<!doctype html>game page";
    ASSERT_TRUE(backend::SamplePromo::Write(dir.File("promo")));
    // Both instances on one SQLite file: one machine's deployment.
    std::vector<std::unique_ptr<Instance>> instances;
    for (int i = 0; i < 2; ++i) {
        instances.push_back(std::make_unique<Instance>(std::vector<std::string>{
            "--db", dir.File("backend.db"), "--promo-dir", dir.File("promo"), "--max-per-address", "0"}));
        ASSERT_GT(instances.back()->port(), 0);
    }
    // The port has to be known before nginx starts because it is written into the configuration,
    // unlike the backends, which choose their own and print it.
    const int port = tests::HeldProcess::FreePort();
    ASSERT_GT(port, 0);
    std::ostringstream conf;
    // The pid file, logs and temporary folders are all placed in the test's folder, which keeps
    // nginx away from the system's paths. The access log holds nothing but the upstream address of
    // each request, so it can be compared with the instances' ports later. HTTP/1.1 with an empty
    // Connection header is what lets nginx reuse its upstream connections. After one failure an
    // instance is left out for 30 seconds, and proxy_next_upstream passes the request on to the
    // other one.
    conf << "user root;\nworker_processes 1;\npid " << dir.File("nginx.pid") << ";\nerror_log "
         << dir.File("error.log") << ";\nevents { worker_connections 256; }\nhttp {\n"
         << "  include /etc/nginx/mime.types;\n"
         << "  client_body_temp_path " << dir.File("body") << ";\n  proxy_temp_path " << dir.File("proxy")
         << ";\n"
         << "  fastcgi_temp_path " << dir.File("fcgi") << ";\n  uwsgi_temp_path " << dir.File("uwsgi")
         << ";\n"
         << "  scgi_temp_path " << dir.File("scgi") << ";\n"
         << "  log_format upstream '$upstream_addr';\n  access_log " << dir.File("access.log")
         << " upstream;\n"
         << "  upstream tollivar {\n    server 127.0.0.1:" << instances[0]->port()
         << " max_fails=1 fail_timeout=30s;\n"
         << "    server 127.0.0.1:" << instances[1]->port()
         << " max_fails=1 fail_timeout=30s;\n    keepalive 16;\n  }\n"
         << "  server {\n    listen 127.0.0.1:" << port << " ssl;\n"
         << "    ssl_certificate " << certificate.certFile() << ";\n    ssl_certificate_key "
         << certificate.keyFile() << ";\n"
         << "    root " << dir.File("web") << ";\n"
         << "    location /Apps/ {\n      proxy_pass http://tollivar;\n      proxy_http_version 1.1;\n"
         << "      proxy_set_header Connection \"\";\n      proxy_set_header Host $http_host;\n"
         << "      proxy_set_header X-Forwarded-Proto $scheme;\n      proxy_next_upstream error timeout;\n   "
            " }\n"
         << "  }\n}\n";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before nginx reads it.
    std::ofstream(dir.File("nginx.conf")) << conf.str();
    // With "daemon off" nginx stays in the foreground, so the process held here is the master
    // itself and not a parent that exits at once.
    tests::HeldProcess nginx({"/usr/sbin/nginx", "-p", dir.path(), "-c", dir.File("nginx.conf"), "-e",
                              dir.File("error.log"), "-g", "daemon off;"},
                             true);
    ASSERT_TRUE(nginx.started());

    engine::CurlHttpSettings settings;
    // The client trusts the self-signed certificate as its own authority, so the requests below
    // work with verification instead of without it.
    settings.caFile = certificate.certFile();
    engine::CurlHttpClient client(settings);
    const std::string base = "https://127.0.0.1:" + std::to_string(port);
    bool up = false;
    // nginx prints no line to wait for, so the test polls up to 100 times with pauses of 50 ms.
    // The polled path is proxied, so a 200 shows that TLS, nginx and a backend work together.
    for (int i = 0; i < 100 && !up; ++i) {
        up = client.GetStatus(base + "/Apps/Tollivar/api.php", 1000) == 200;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(up) << "nginx did not answer";

    // The root path isn't under /Apps/, so nginx answers it from its own web folder and no backend
    // takes part.
    engine::HttpReply page = client.Download(base + "/", 4096, 3000);
    EXPECT_TRUE(page.ok);
    EXPECT_EQ(page.body, "<!doctype html>game page");
    for (int i = 0; i < 6; ++i)
        ASSERT_FALSE(Call(client, base, "insertUser", "player" + std::to_string(i)).IsError);
    for (int i = 0; i < 6; ++i) EXPECT_NE(IdOf(client, base, "player" + std::to_string(i)), "null");
    // The descriptor names its image under nginx's https address, and the image comes through it.
    engine::HttpReply descriptor =
        client.Download(base + "/Apps/Tollivar/Ad/CrossPromoGoogle1.txt", 65536, 3000);
    ASSERT_TRUE(descriptor.ok) << descriptor.error;
    // A descriptor that isn't valid JSON gives a discarded value instead of an exception, and the
    // check on the next line then reports the body.
    auto json = nlohmann::json::parse(descriptor.body, nullptr, false);
    ASSERT_TRUE(json.is_object() && json["imageUrls"].is_array()) << descriptor.body;
    const std::string image = json["imageUrls"][0];
    EXPECT_EQ(image, base + "/Apps/Tollivar/Ad/Images/promo1.png");
    // A PNG file starts with the byte 0x89 followed by the letters PNG, so the comparison starts
    // at position 1.
    EXPECT_EQ(client.Download(image, 1 << 20, 3000).body.substr(1, 3), "PNG");

    // The requests went to both instances; with one gone, the other takes them all.
    std::set<std::string> upstreams;
    // nginx writes one line for each request, and the set reduces them to the distinct addresses.
    // Requests are spread round robin by default, so the earlier calls should have reached both
    // ports. The page served by nginx itself has no upstream and is logged as "-".
    std::ifstream log(dir.File("access.log"));
    for (std::string line; std::getline(log, line);) upstreams.insert(line);
    EXPECT_TRUE(upstreams.count("127.0.0.1:" + std::to_string(instances[0]->port())))
        << "first instance unused";
    EXPECT_TRUE(upstreams.count("127.0.0.1:" + std::to_string(instances[1]->port())))
        << "second instance unused";
    // Connections to the stopped instance are refused from here on. nothing of such a request has
    // been sent yet, so nginx can hand even a POST to the other instance, and the client sees an
    // ordinary answer.
    instances[0]->Stop();
    for (int i = 0; i < 6; ++i) EXPECT_NE(IdOf(client, base, "player" + std::to_string(i)), "null");
    EXPECT_FALSE(Call(client, base, "insertUser", "late").IsError);
}

}  // namespace
