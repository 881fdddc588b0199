// A small shop in the inventory system's layout, written by the project's own
// table writer: Articulo (.dbf .cdx .fpt; tags Codigo, Descrip, Linea,
// Existencia and Alta, descending), ArtSinnm (.dbf .cdx; tags Sinonimo and
// Codigo) and Params (.dbf, PRECIOVTA 3). Thirty articles with accents, short
// and odd codes, one deleted article and one memo; five synonyms, one naming
// no article and one naming the deleted one. The same rows as the shop the
// other programs wrote in ../shared/fixtures/shop-basic, so that what a test
// expects of one it expects of the other.
//
// The rows below are what the tests derive their expectations from; the
// files are what they read.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sampleshop {

struct Article {
  const char* codigo;
  const char* descrip;  // UTF-8; Windows-1252 in the table
  const char* unimedida;
  double existencia;
  double precios[6];  // PRECIO1..PRECIO5, PRECIOMIN
  double impuesto;
  const char* foto;
  const char* linea;
  double costo;
  int alta;  // FECHAALTA as YYYYMMDD
  bool activo;
  const char* notas;  // UTF-8, "" for none
  bool deleted;
};

struct Synonym {
  const char* sinonimo;
  const char* codigo;
};

// Articulo's records, record 1 first.
const std::vector<Article>& articles();
// ArtSinnm's records.
const std::vector<Synonym>& synonyms();
// Params.PRECIOVTA.
constexpr int kPrecioVta = 3;

// Writes the three tables into `dir` (which must exist), replacing any there.
void write(const std::filesystem::path& dir);

// The shop written once for the test program, in a scratch folder removed
// when the program ends. Tests that change tables copy them first.
const std::filesystem::path& dir();

// Copies the named tables' files (.dbf and its .cdx/.fpt when there are any)
// from the shop into `to`, writable.
void copyTables(const std::filesystem::path& to, const std::vector<std::string>& tables);

}  // namespace sampleshop
