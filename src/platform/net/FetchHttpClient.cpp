#include "platform/net/FetchHttpClient.h"

#include <emscripten.h>

#include <cstdlib>

namespace engine {

namespace {

// A request that waits for its reply. The reply's bytes come back in memory the caller frees;
// its status goes to *status (0 when the request failed: no network, refused, no browser).
EM_JS(char*, TollivarHttpWait,
      (const char* method, const char* url, const char* body, int* status, int* length), {
          HEAP32[status >> 2] = 0;
          HEAP32[length >> 2] = 0;
          if (typeof XMLHttpRequest == 'undefined') return 0;
          var xhr = new XMLHttpRequest();
          try {
              xhr.open(UTF8ToString(method), UTF8ToString(url), false);
              // The bytes as they come, one character each, so that any body survives unchanged.
              xhr.overrideMimeType('text/plain; charset=x-user-defined');
              if (body) {
                  xhr.setRequestHeader('Content-Type', 'application/x-www-form-urlencoded');
                  xhr.send(UTF8ToString(body));
              } else {
                  xhr.send();
              }
          } catch (e) {
              return 0;
          }
          HEAP32[status >> 2] = xhr.status;
          var text = xhr.responseText || "";
          var out = _malloc(text.length + 1);
          for (var i = 0; i < text.length; ++i) HEAPU8[out + i] = text.charCodeAt(i) & 0xff;
          HEAPU8[out + text.length] = 0;
          HEAP32[length >> 2] = text.length;
          return out;
      });

// Downloads in flight, by number. A finished one keeps its bytes until they are taken.
EM_JS(int, TollivarFetchStart, (const char* url, int timeoutMs), {
    var table = Module.tollivarFetches || (Module.tollivarFetches = {next : 1, jobs : {}});
    var id = table.next++;
    var job = {done : false, status : 0, bytes : null, error : ""};
    table.jobs[id] = job;
    if (typeof XMLHttpRequest == 'undefined') {
        job.done = true;
        job.error = 'no network';
        return id;
    }
    var xhr = new XMLHttpRequest();
    try {
        xhr.open('GET', UTF8ToString(url), true);
        xhr.responseType = 'arraybuffer';
        xhr.timeout = timeoutMs;
        xhr.onload = function() {
            job.status = xhr.status;
            job.bytes = new Uint8Array(xhr.response || new ArrayBuffer(0));
            job.done = true;
        };
        xhr.onerror = function() {
            job.error = 'network error';
            job.done = true;
        };
        xhr.ontimeout = function() {
            job.error = 'timed out';
            job.done = true;
        };
        xhr.send();
    } catch (e) {
        job.error = String(e);
        job.done = true;
    }
    return id;
});

// -1 while running; then the byte count, with the status in *status.
EM_JS(int, TollivarFetchPoll, (int id, int* status), {
    var job = Module.tollivarFetches.jobs[id];
    if (!job.done) return -1;
    HEAP32[status >> 2] = job.status;
    return job.bytes ? job.bytes.length : 0;
});

EM_JS(void, TollivarFetchTake, (int id, char* out), {
    var job = Module.tollivarFetches.jobs[id];
    if (job.bytes) HEAPU8.set(job.bytes, out);
});

// The error text of a finished download, in memory the caller frees.
EM_JS(char*, TollivarFetchError, (int id), {
    var job = Module.tollivarFetches.jobs[id];
    var n = lengthBytesUTF8(job.error) + 1;
    var out = _malloc(n);
    stringToUTF8(job.error, out, n);
    return out;
});

EM_JS(void, TollivarFetchForget, (int id), { delete Module.tollivarFetches.jobs[id]; });

HttpReply Wait(const char* method, const std::string& url, const std::string* body, size_t maxBytes) {
    int status = 0;
    int length = 0;
    char* bytes = TollivarHttpWait(method, url.c_str(), body ? body->c_str() : nullptr, &status, &length);
    HttpReply reply;
    reply.status = status;
    if (status == 0) {
        reply.error = "no reply from " + url;
    } else if (static_cast<size_t>(length) > maxBytes) {
        reply.error = "reply larger than " + std::to_string(maxBytes) + " bytes";
    } else {
        reply.ok = true;
        reply.body.assign(bytes, static_cast<size_t>(length));
    }
    std::free(bytes);
    return reply;
}

HttpReply Finished(HttpReply reply) {
    if (reply.ok && (reply.status < 200 || reply.status > 299)) {
        reply.ok = false;
        reply.error = "HTTP status " + std::to_string(reply.status);
    }
    return reply;
}

class FetchDownload : public PendingDownload {
public:
    FetchDownload(const std::string& url, size_t maxBytes, int timeoutMs)
        : _id(TollivarFetchStart(url.c_str(), timeoutMs)), _maxBytes(maxBytes) {}
    ~FetchDownload() override { TollivarFetchForget(_id); }
    FetchDownload(const FetchDownload&) = delete;
    FetchDownload& operator=(const FetchDownload&) = delete;

    bool Poll(HttpReply& reply) override {
        // Never over at the first look, even when it failed at once (no browser): the desktop's
        // worker is not done yet when its job is first looked at either, so a scene waits the
        // same frames in both builds.
        if (!_looked) {
            _looked = true;
            return false;
        }
        int status = 0;
        const int length = TollivarFetchPoll(_id, &status);
        if (length < 0) return false;
        reply = {};
        reply.status = status;
        if (status == 0) {
            char* error = TollivarFetchError(_id);
            reply.error = error;
            std::free(error);
        } else if (static_cast<size_t>(length) > _maxBytes) {
            reply.error = "download larger than " + std::to_string(_maxBytes) + " bytes";
        } else {
            reply.ok = true;
            reply.body.resize(static_cast<size_t>(length));
            if (length > 0) TollivarFetchTake(_id, reply.body.data());
        }
        reply = Finished(std::move(reply));
        return true;
    }

private:
    int _id;
    size_t _maxBytes;
    bool _looked = false;
};

}  // namespace

std::unique_ptr<HttpClient> MakeHttpClient() {
    return std::make_unique<FetchHttpClient>();
}

long FetchHttpClient::GetStatus(const std::string& url, int) {
    return Wait("GET", url, nullptr, SIZE_MAX).status;
}

HttpReply FetchHttpClient::PostForm(const std::string& url,
                                    const std::vector<std::pair<std::string, std::string>>& fields) {
    const std::string form = FormEncode(fields);
    return Wait("POST", url, &form, MaxPostReplyBytes);
}

HttpReply FetchHttpClient::Download(const std::string& url, size_t maxBytes, int) {
    return Finished(Wait("GET", url, nullptr, maxBytes));
}

std::unique_ptr<PendingDownload> FetchHttpClient::StartDownload(const std::string& url, size_t maxBytes,
                                                                int timeoutMs) {
    return std::make_unique<FetchDownload>(url, maxBytes, timeoutMs);
}

}  // namespace engine
