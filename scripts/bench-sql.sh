#!/usr/bin/env bash
# The lookup on the DBF route beside the SQL route through ODBC, on SQLite and
# on a PostgreSQL server started for the run (and always stopped), for a shop
# of N articles made with shopgen (default 10000). Not a test.
#
#   scripts/bench-sql.sh [N]
#
# Environment: QUOREL_BUILD_DIR (default build/), BENCH_SECONDS per route and
# kind of code (2), BENCH_CODES drawn per kind (2000).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${QUOREL_BUILD_DIR:-$here/build}"
n="${1:-10000}"
[[ -f "$build/build.ninja" ]] || cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOREL_WERROR=ON >/dev/null
cmake --build "$build" --parallel 2 --target shopgen dbftool bench_sql

work="$build/bench-sql"
pg="$work/pg"
trap 'bash "$here/scripts/pg-test-server.sh" cleanup "$pg" || true' EXIT
rm -rf "$work"
mkdir -p "$work"
"$build/tools/shopgen/shopgen" "$work/shop" --articles "$n" --seed 1 --date 20240101 >/dev/null
bash "$here/scripts/pg-test-server.sh" setup "$pg"
password=$(cat "$pg/password")
for t in Articulo ArtSinnm Params; do
  "$build/tools/dbftool/dbftool" sql "$work/shop/$t.dbf" --dialect sqlite | sqlite3 -bail "$work/shop.db"
  "$build/tools/dbftool/dbftool" sql "$work/shop/$t.dbf" --dialect postgresql |
    PGPASSWORD=$password psql -X -q -v ON_ERROR_STOP=1 -h "$pg" -U quorel -d quorel >/dev/null
done
PGPASSWORD=$password psql -X -q -h "$pg" -U quorel -d quorel -c "ANALYZE" >/dev/null
echo "shop of $n articles; $(nproc) processors"
"$build/bench/sql/bench_sql" --data "$work/shop" \
  --route "sqlite=DRIVER=SQLite3;Database=$work/shop.db" \
  --route "postgresql=DRIVER={PostgreSQL Unicode};Servername=$pg;Port=5432;Database=quorel;UID=quorel;PWD=$password" \
  --codes "${BENCH_CODES:-2000}" --seconds "${BENCH_SECONDS:-2}"
