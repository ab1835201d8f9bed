// The shell of a linked device: the hall and orders from the local boot, then
// kept current by the hub link (status, replaced orders, a new hall).
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { ApprovalContext } from '../approvals/approvalContext';
import { type ApprovalNotice, ApprovingOrders } from '../approvals/approvalGate';
import { linkedApprovals } from '../approvals/linkedApprovals';
import { PendingBanner } from '../approvals/PendingBanner';
import { type BootResult, inServiceOrder } from '../boot/boot';
import { applyCategoryLayout } from '../core/floor';
import { type OrderNumbers, loadOrderNumbers } from '../core/courses';
import { levelOf } from '../core/permissions';
import type { LinkedDevice } from '../device/linked';
import { type HostBridge, hostBridge } from '../host/bridge';
import { type CallOptions, call } from '../hub/call';
import { guestLookup } from '../hub/guestLookup';
import type { ServerLink } from '../hub/serverLink';
import { type DirtOverrides, overriding, withDirt } from '../floor/tableDirt';
import { markCleanAtHub } from '../floor/tableState';
import type { BackLayers } from '../shell/backLayers';
import { appControl } from '../shell/controlLog';
import type { FormFactor } from '../shell/formFactor';
import { idleMinutes } from '../shell/idleLock';
import { terminalNameOf } from '../shell/terminalName';
import type { PrefStorage, Preferences } from '../shell/preferences';
import { signInPort } from '../staff/signInPort';
import { MANAGER_PERMISSION, serverPort } from '../orders/servers';
import { followLink } from '../orders/linkOrders';
import { STOP_LIST, linkedStopList } from '../orders/stopList';
import { stopGroupsPort } from '../orders/stopGroups';
import { staffMealPort } from '../orders/staffMeals';
import { linkedRefunds } from '../refunds/linkedRefunds';
import type { MenuSource } from '../orders/menu';
import { textsFor } from '../i18n/texts';
import { RejectedList } from './RejectedList';
import { type HubNote, ToastLine } from './Notices';
import type { ReadyTicket } from '../hub/realtimeRoutes';
import { toaster } from '../shell/toaster';
import { inboxPort } from '../inbox/inboxPort';
import { attendancePort } from '../attendance/punchQueue';
import { closingQueued, fiscalDelivery } from '../payment/fiscalDelivery';
import { cashLimitOff, cashLimitPort } from '../payment/cashLimit';
import { serverNow } from '../core/clock';
import { uuidv7 } from '../core/ids';
import { pageLog } from '../host/appLog';
import { orderFacts, tableLabels } from '../approvals/rejectedRules';
import { Shell } from './Shell';
import { linkedPrintDesk } from '../print/printDesk';
import { PrintContext } from '../print/printContext';
import { linkedMenuImages } from '../menuImages/linkedMenuImages';
import { MenuImagesContext } from '../menuImages/useDishPictures';
import { PrintBanners } from '../print/PrintBanners';
import { linkedBridge } from '../print/linkedBridge';
import { keepCardKeys, linkedCards } from '../card/linkedCards';
import { nfcPort } from '../card/nfc';
import { STAFF_CARD_MANAGE, cardPort } from '../card/cardIssue';

export interface LinkedTerminalProps {
  device: LinkedDevice;
  link: ServerLink;
  local: BootResult;
  // The start-up default, shown until the terminal code is known.
  terminalName: string;
  form: FormFactor;
  initialPrefs: Preferences;
  prefStorage: PrefStorage | null;
  layers: BackLayers;
  // The native host's bridge (the service menu exists only inside the host).
  host?: HostBridge | null;
}

// Who takes the money for a staff meal.
const TAKE_PAYMENT = 'payment.take';
// A manager for the service menu: whoever may void a sent line.
const SERVICE_MENU_APPROVER = 'order.void_line_post';

export function LinkedTerminal({ device, link, local, host, terminalName: startName, ...shell }: LinkedTerminalProps) {
  const [connection, setConnection] = useState(link.status.connection);
  // The open orders: every tap goes through them to the device's queue.
  // Actions that need a second person hold their events back until approved.
  // Printing; the kitchen's paper follows every tap's events.
  const tablesNow = useRef<readonly { id: string; label: string }[]>(local.tables);
  const print = useMemo(() => {
    const bridge = host === undefined ? hostBridge() : host;
    const tableOf = (order: { tableIds: string[] }) =>
      order.tableIds.map((id) => tablesNow.current.find((t) => t.id === id)?.label ?? '?').join(' + ') || null;
    return linkedPrintDesk(device, link, bridge, tableOf, pageLog(bridge));
  }, [device, link, host]);
  const orders = useMemo(() => new ApprovingOrders(local.orders, print.sink(device.queue)), [device, local, print]);
  useEffect(() => print.start(orders), [print, orders]);
  const [approvalNotice, setApprovalNotice] = useState<ApprovalNotice | null>(null);
  const approvals = useMemo(
    () =>
      linkedApprovals(
        device,
        orders,
        () => void link.sync(),
        setApprovalNotice,
        () => link.status.connection === 'online',
      ),
    [device, orders, link],
  );
  useEffect(() => void approvals.pending.load().catch(() => {}), [approvals]);
  const stopList = useMemo(
    () => linkedStopList(device, approvals.port, () => link.refreshReference()),
    [device, approvals, link],
  );
  const [menu, setMenu] = useState<MenuSource>(local);
  // This terminal's order numbers, once read from the store; none until then
  // (or without a terminal code: the hub numbers the orders).
  const numbers = useRef<OrderNumbers | null>(null);
  useEffect(() => {
    void loadOrderNumbers(device.store, device.state.terminal?.code, Object.values(orders.orders)).then(
      (n) => (numbers.current = n),
      () => {},
    );
  }, [device, orders]);
  const [floor, setFloor] = useState({ areas: local.areas, tables: local.tables });
  // The guest search, with the session the link pushes with.
  const findGuest = useMemo(
    () =>
      guestLookup({
        baseUrl: device.state.creds.baseUrl,
        online: () => link.status.connection === 'online',
        token: () => device.sessions.token(),
      }),
    [device, link],
  );
  const [landmarks, setLandmarks] = useState(() => link.landmarks());
  // Tables cleaned here or by others since the hall was last read.
  const [dirt, setDirt] = useState<DirtOverrides>(new Map());
  const tables = useMemo(() => withDirt(floor.tables, dirt), [floor.tables, dirt]);
  tablesNow.current = tables;
  const tableState = useMemo(
    () => ({
      sessionFor: (employeeId: string) => device.sessions.sessionFor(employeeId),
      call: <T,>(path: string, options: CallOptions) => call<T>(device.state.creds.baseUrl, path, options),
    }),
    [device],
  );
  // Shown clean at once; dirty again when the hub did not take it (unless
  // the hub has said something newer about the table meanwhile).
  async function cleanTable(employeeId: string, tableId: string) {
    const before = tables.find((t) => t.id === tableId)?.dirtySince ?? null;
    setDirt((d) => overriding(d, tableId, null));
    const failure = await markCleanAtHub(tableState, employeeId, tableId);
    if (failure) setDirt((d) => (d.get(tableId) === null ? overriding(d, tableId, before) : d));
    return failure;
  }
  // The tenant's idle-lock minutes, kept with the card settings.
  const idleLockOf = () => idleMinutes(device.state.cardSettings?.idleLockMinutes);
  const [idleLockMinutes, setIdleLockMinutes] = useState(idleLockOf);
  // The stored terminal info, replaced by each snapshot.
  const terminalNameNow = () => terminalNameOf(device.state.terminal, device.state.creds.deviceCode, startName);
  const [terminalName, setTerminalName] = useState(terminalNameNow);
  const [queueFailing, setQueueFailing] = useState(false);
  useEffect(() => device.onQueueFailing(setQueueFailing), [device]);

  // The print bridge (inside the host) and the printing notices of whoever signs in.
  const printing = useMemo(() => linkedBridge(device, host === undefined ? hostBridge() : host), [device, host]);
  useEffect(() => {
    printing.bridge?.start();
    return () => printing.bridge?.stop();
  }, [printing]);

  const control = useMemo(() => {
    const bridge = host === undefined ? hostBridge() : host;
    if (!bridge) return undefined;
    return appControl({
      host: bridge,
      store: device.store,
      reporter: device.reporter,
      queue: device.queue,
      verifyManager: (pin) => device.approverFor(pin, SERVICE_MENU_APPROVER),
    });
  }, [device, host]);

  const toast = useMemo(() => toaster(), []);
  const menuImages = useMemo(
    () => linkedMenuImages(device.store, device.state.creds.baseUrl, (listener) => link.subscribe(listener)),
    [device, link],
  );
  const nfc = useMemo(() => nfcPort(host === undefined ? hostBridge() : host), [host]);
  const cards = useMemo(() => linkedCards(device, nfc, pageLog()), [device, nfc]);
  useEffect(() => keepCardKeys(device, nfc), [device, nfc]);
  const cardIssue = useMemo(
    () =>
      cardPort({
        ...tableState,
        nfc,
        people: () => device.verifier.people,
        allowed: (employeeId) => {
          const person = device.verifier.byId(employeeId);
          return person !== null && levelOf(device.access(), person, STAFF_CARD_MANAGE) === 'allow';
        },
      }),
    [tableState, nfc, device],
  );
  // Punches wait in the store; the link delivers them after every cycle.
  const attendance = useMemo(() => {
    const port = attendancePort({
      store: device.store,
      calls: tableState,
      hubNow: () => serverNow(Date.now(), device.clock.offsetMs()),
      newId: () => uuidv7(),
      current: () => device.sessions.session,
      renew: (refreshToken) => device.sessions.renewElsewhere(refreshToken),
      log: pageLog(),
    });
    device.sessions.onKept((session) => void port.adopt(session).catch(() => {}));
    link.onAfterTick(() => port.flush());
    return port;
  }, [device, link, tableState]);
  // Fiscal numbers wait in the store; the link delivers them after every cycle.
  const fiscal = useMemo(() => {
    const port = fiscalDelivery({
      store: device.store,
      calls: tableState,
      closingUnsent: (checkId) => closingQueued(device.store, checkId),
      log: pageLog(),
    });
    link.onAfterTick(() => port.flush());
    return port;
  }, [device, link, tableState]);
  // Large cash payments asked of the hub; the queue goes first so the hub knows the check.
  const cashLimit = useMemo(
    () =>
      cashLimitPort({
        calls: tableState,
        online: () => link.status.connection === 'online',
        push: () => link.sync(),
        switchedOff: () => cashLimitOff(device.store),
      }),
    [device, link, tableState],
  );
  // What the hub said about a sending that the screens show until seen.
  const hubNotes = useMemo(
    () => (listener: (note: HubNote) => void) =>
      link.subscribe((message) => {
        if (message.kind === 'reopened' || message.kind === 'refundSplit') listener(message);
      }),
    [link],
  );
  const stopGroups = useMemo(
    () =>
      stopGroupsPort({
        ...tableState,
        allowed: (employeeId) => {
          const person = device.verifier.byId(employeeId);
          return person !== null && levelOf(device.access(), person, STOP_LIST) === 'allow';
        },
        refresh: () => link.refreshReference(),
      }),
    [tableState, device, link],
  );
  const staffMeals = useMemo(
    () =>
      staffMealPort({
        ...tableState,
        allowed: (employeeId) => {
          const person = device.verifier.byId(employeeId);
          return person !== null && levelOf(device.access(), person, TAKE_PAYMENT) === 'allow';
        },
        signals: (listener) =>
          link.subscribe((message) => {
            if (message.kind === 'staffMeals') listener();
          }),
      }),
    [tableState, device, link],
  );
  const refunds = useMemo(() => linkedRefunds(device, link, orders, approvals), [device, link, orders, approvals]);
  const inbox = useMemo(
    () =>
      inboxPort(tableState, (listener) =>
        link.subscribe((message) => {
          if (message.kind === 'inbox') listener();
        }),
      ),
    [tableState, link],
  );
  // The kitchen's ready tickets, for the shell to show to the waiters they are for.
  const readyTickets = useMemo(
    () => (listener: (ticket: ReadyTicket) => void) =>
      link.subscribe((message) => {
        if (message.kind === 'linesReady') listener(message);
      }),
    [link],
  );

  useEffect(
    () =>
      link.subscribe((message) => {
        if (message.kind === 'status') setConnection(message.status.connection);
        if (message.kind === 'pendingFired') toast.show(textsFor(shell.initialPrefs.locale).t('pendingFired'));
        if (message.kind === 'tableDirty') setDirt((d) => overriding(d, message.tableId, message.dirtySince));
        if (message.kind === 'authzRequest') approvals.pokeRemote();
        if (message.kind === 'landmarks' || message.kind === 'snapshot') setLandmarks(link.landmarks());
        if (message.kind === 'floor' || message.kind === 'snapshot') {
          void device.store.loadFloor().then((f) => setFloor({ areas: inServiceOrder(f.areas), tables: f.tables }));
        }
        if (message.kind === 'menu' || message.kind === 'snapshot') {
          void device.store.loadMenu().then((m) => {
            const extras = link.menuExtras(m.items);
            setMenu({ ...m, ...extras, categories: applyCategoryLayout(m.categories, extras.categoryLayout) });
          });
        }
        // The device state holds the new settings and terminal info by the time these arrive.
        if (message.kind === 'nfc' || message.kind === 'snapshot') setIdleLockMinutes(idleLockOf());
        if (message.kind === 'snapshot') setTerminalName(terminalNameNow());
        return followLink(orders, message);
      }),
    [link, orders, approvals, toast],
  );

  return (
    <ApprovalContext.Provider value={approvals}>
      <PrintContext.Provider value={print}>
        <MenuImagesContext.Provider value={menuImages}>
          <Shell
            {...shell}
            terminalName={terminalName}
            areas={floor.areas}
            tables={tables}
            landmarks={landmarks}
            cleanTable={cleanTable}
            voidReasons={() => link.voidReasons()}
            orders={orders}
            menu={menu}
            approver={device.approverFor}
            levelOf={(employeeId, permission) => {
              const person = device.verifier.byId(employeeId);
              return person ? levelOf(device.access(), person, permission) : 'deny';
            }}
            // An action rehearsed for its approval sees the number it will take and takes it only for real.
            nextOrderNumber={() => (approvals.rehearsing ? numbers.current?.peek() : numbers.current?.next())}
            locationCode={device.state.terminal?.locationCode}
            clockOffsetMs={() => device.clock.offsetMs() ?? 0}
            courseGaps={() => device.state.cardSettings?.courseGaps ?? {}}
            syncNow={() => void link.sync()}
            stopList={stopList}
            guestLookup={findGuest}
            connection={connection}
            signIn={signInPort(device)}
            nameOf={device.nameOf}
            servers={serverPort(
              () => device.verifier.people,
              (pin) => device.pinHolder(pin),
              (id) => {
                const person = device.verifier.byId(id);
                return person !== null && levelOf(device.access(), person, MANAGER_PERMISSION) === 'allow';
              },
            )}
            idleLockMinutes={idleLockMinutes}
            control={control}
            queueFailing={queueFailing}
            printing={printing}
            readyTickets={readyTickets}
            inbox={inbox}
            hubNotes={hubNotes}
            attendance={attendance}
            fiscal={fiscal}
            cashLimit={cashLimit}
            stopGroups={stopGroups}
            staffMeals={staffMeals}
            refunds={refunds}
            cards={cards}
            cardIssue={nfc.present ? cardIssue : undefined}
          />
        </MenuImagesContext.Provider>
      </PrintContext.Provider>
      <ToastLine toaster={toast} />
      <PendingBanner
        texts={textsFor(shell.initialPrefs.locale)}
        gate={approvals}
        notice={approvalNotice}
        onNoticeSeen={() => setApprovalNotice(null)}
      >
        <PrintBanners texts={textsFor(shell.initialPrefs.locale)} notices={print.notices} />
        <RejectedList
          texts={textsFor(shell.initialPrefs.locale)}
          link={link}
          pending={approvals.pending}
          factsOf={(event) => orderFacts(orders, event)}
          tablesOf={(event) => tableLabels(orders, floor.tables, event)}
        />
      </PendingBanner>
    </ApprovalContext.Provider>
  );
}
