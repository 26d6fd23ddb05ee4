// DuckDB's sample standard deviation of column N (from 1) of a CSV file
// without a header, on one thread, printed with six decimals.
//   node duckdb_stddev.mjs FILE N
import { DuckDBInstance } from '@duckdb/node-api';

const [file, column] = process.argv.slice(2);
const instance = await DuckDBInstance.create(':memory:');
const connection = await instance.connect();
await connection.run('SET threads=1');
const reader = await connection.runAndReadAll(
  `SELECT stddev_samp(column${Number(column) - 1}) FROM read_csv('${file.replaceAll("'", "''")}', header=false)`);
console.log(Number(reader.getRows()[0][0]).toFixed(6));
