// The host's command table: every command name the page may call, defined once.
// Nothing else in the page writes a command name as a literal.
export const COMMANDS = {
  dbOpen: 'db_open',
  dbSaveMenu: 'db_save_menu',
  dbLoadMenu: 'db_load_menu',
  dbSaveFloor: 'db_save_floor',
  dbLoadFloor: 'db_load_floor',
  dbEnqueueEvents: 'db_enqueue_events',
  dbPeekQueue: 'db_peek_queue',
  dbAckQueue: 'db_ack_queue',
  dbQueueSize: 'db_queue_size',
  dbClear: 'db_clear',
  dbGetMeta: 'db_get_meta',
  dbSetMeta: 'db_set_meta',
  printTcp: 'print_tcp',
  nfcConfigure: 'nfc_configure',
  nfcStatus: 'nfc_status',
  nfcWriteCard: 'nfc_write_card',
  nfcCancelWrite: 'nfc_cancel_write',
  nfcUidDigest: 'nfc_uid_digest',
  windowMinimize: 'window_minimize',
  windowZoom: 'window_zoom',
  appLog: 'app_log',
  appRestart: 'app_restart',
  appExit: 'app_exit',
  updateCheck: 'update_check',
  updateInstall: 'update_install',
} as const;

export type CommandName = (typeof COMMANDS)[keyof typeof COMMANDS];
