-- Sample shop database for the demo: keys, indexes, dates written in several forms, NULLs, unicode,
-- a blob, and a few rows that PostgreSQL refuses (a number column holding a word, impossible
-- dates): those go to the rejected-rows files.
PRAGMA foreign_keys = ON;

CREATE TABLE customers (
  id        INTEGER PRIMARY KEY,
  name      TEXT NOT NULL,
  email     TEXT UNIQUE,
  city      TEXT,
  joined_on DATE                -- ISO dates: 2021-03-04
);
CREATE INDEX customers_city ON customers (city);

INSERT INTO customers VALUES
  (1, 'Ann Example',        'ann@example.org',    'Berlin',    '2021-03-04'),
  (2, 'Björn Ærø',          'bjorn@example.org',  'Århus',     '2020-11-30'),
  (3, 'Zoë "Zed" O''Neil',  'zoe@example.ie',     'Dublin',    '2022-01-15'),
  (4, '王小明',              'xiaoming@example.cn', '北京',      NULL),
  (7, 'Null Island',        'null@example.org',   NULL,        NULL),
  (5, 'Émile 🚲 Durand',    'emile@example.fr',   NULL,        '2023-07-01'),
  (6, '',                   'empty@example.org',  'Paris',     '2024-02-29');

CREATE TABLE products (
  sku        TEXT PRIMARY KEY,
  title      TEXT NOT NULL,
  price      NUMERIC(10,2),
  weight_kg  REAL,
  added      DATETIME,          -- date and time: 2023-05-06 07:08:09
  photo      BLOB
);

INSERT INTO products VALUES
  ('A-100', 'Kettle',             24.90,  1.2,  '2023-05-06 07:08:09', x'89504E470D0A1A0A0000000D49484452'),
  ('A-101', 'Teapot “Ming”',      39.00,  0.8,  '2023-05-07 18:30:00', NULL),
  ('B-200', 'Mug, 2 pack',         9.50,  NULL, '2023-06-01 00:00:00', x'00FF00FF'),
  ('B-201', 'Spoon',               1.25,  0.02, NULL,                  NULL);

CREATE TABLE orders (
  id          INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers (id),
  sku         TEXT NOT NULL REFERENCES products (sku),
  quantity    INTEGER NOT NULL,
  ordered_on  DATE,              -- day first with dots: 24.12.2023
  note        TEXT
);
CREATE INDEX orders_customer ON orders (customer_id);
CREATE INDEX orders_sku_date ON orders (sku, ordered_on);

INSERT INTO orders VALUES
  (1001, 1, 'A-100',  1,        '24.12.2023', 'gift wrap'),
  (1002, 2, 'B-200',  3,        '02.01.2024', NULL),
  (1003, 3, 'A-101',  1,        '15.02.2024', 'line one' || char(13) || char(10) || 'line two'),
  (1004, 4, 'B-201',  12,       NULL,         '请快点'),
  (1005, 5, 'A-100',  'twelve', '01.03.2024', 'quantity is a word: refused'),
  (1006, 1, 'B-200',  2,        '31.04.2024', 'no 31st of April: refused'),
  (1007, 6, 'B-201',  1,        '05.05.2024', 'tab' || char(9) || 'inside, "quoted", back\slash');

CREATE TABLE price_history (
  sku        TEXT NOT NULL REFERENCES products (sku),
  valid_from TIMESTAMP NOT NULL, -- slashes, no seconds: 2024/03/15 14:30
  price      NUMERIC(10,2) NOT NULL,
  PRIMARY KEY (sku, valid_from)
);

INSERT INTO price_history VALUES
  ('A-100', '2023/01/02 09:00', 22.50),
  ('A-100', '2024/03/15 14:30', 24.90),
  ('A-101', '2023/12/31 23:59', 39.00),
  ('B-200', '2023/06/01 00:00',  9.50),
  ('B-201', '2024/02/30 12:00',  1.25);  -- no 30th of February: refused
