import { useQuery } from "@tanstack/react-query";
import { formatMoney } from "../../lib/formats";
import { qrDataUrl } from "../../lib/qr";
import { useSession } from "../session";
import { getSettings, SETTINGS_KEY } from "../shop-settings";
import { counterUpiLink, upiLinkKey, upiQrKey } from "./calls";

/** The payment QR for the UPI part of the bill, from the core's link; nothing when it can't be drawn. */
export function UpiQr({ amount }: { amount: number }) {
  const { api } = useSession();
  const settings = useQuery({ queryKey: SETTINGS_KEY, queryFn: () => getSettings(api) });
  const vpa = settings.data?.upi_vpa ?? "";
  const wanted = vpa !== "" && amount > 0;
  const link = useQuery({ queryKey: upiLinkKey(vpa, amount), queryFn: () => counterUpiLink(api, amount), enabled: wanted });
  const image = useQuery({
    queryKey: upiQrKey(link.data),
    queryFn: () => qrDataUrl(link.data!),
    enabled: wanted && typeof link.data === "string",
    staleTime: Infinity,
  });
  if (!wanted || !image.data) return null;
  return (
    <div className="mt-2 flex items-center gap-3" id="counter-upi-qr">
      <img src={image.data} alt="UPI payment QR" className="size-28 shrink-0 rounded bg-white p-1" />
      <p className="min-w-0 text-xs text-slate-700 [overflow-wrap:anywhere]">
        Customer scans to pay {formatMoney(amount)}
        <br />
        to {vpa}. Check the payment arrived before saving.
      </p>
    </div>
  );
}
