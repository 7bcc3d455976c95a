#pragma once

namespace engine {

class FileContext;

// Turns the node paths that a file's references and binding targets were written as into node
// indices of its template, once every object of the file is read; reports paths that name no
// object and targets without the component they need.
void ResolveReferences(FileContext& ctx);

}  // namespace engine
